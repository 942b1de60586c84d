// Projection of an equirectangular (longitude-latitude) picture onto the six faces of an
// OpenGL cube map, in GL's face order and orientation, for the viewer's object-space lookup.
// No GL here.
//
// Conventions: +Y is north, and longitude grows from +Z towards +X, so that seen from outside
// the sphere east lies to the right and nothing is mirrored. The front longitude is the one +Z
// (the side facing the viewer at the start) shows. Each face texel is the mean of 2 x 2
// bilinear samples of the picture, which wraps across the date line and clamps at the poles.
//
// Usage:
//     const cubemap::Picture picture{width, height, channels, pixels};
//     const cubemap::Faces faces = cubemap::makeFaces(picture, 512, 0.0);
//     ... faces[k] is face k (+X, -X, +Y, -Y, +Z, -Z), 512 x 512 RGB, top row first ...
#pragma once

#include <array>
#include <vector>

#include "FaceSet.h"

namespace cubemap {

struct Direction
{
    double x, y, z;
};

// An 8-bit picture, top row (north) first, rows tightly packed, less than 2 GiB; columns run
// west to east from longitude -180. Channels: 1 grey, 2 grey and alpha, 3 RGB or 4 RGBA
// (alpha is ignored).
struct Picture
{
    int width = 0, height = 0;
    int channels = 3;
    const unsigned char* pixels = nullptr;
};

// The direction whose cube-map lookup lands on (s, t) of `face` (0 to 5: +X, -X, +Y, -Y, +Z,
// -Z), following GL's major-axis table. s and t run from 0 to 1; t = 0 is the first uploaded
// row, which is the top row of a face image as Image::Bmp::read gives it.
Direction faceDirection(int face, double s, double t);

// Where the cube-map lookup of `d` lands on `face`, the inverse of faceDirection: s and t
// from the table's sc / |ma| and tc / |ma|. Meant for directions that lie on that face (its
// major axis is the face's axis); others give values outside 0 to 1.
struct FacePoint
{
    double s, t;
};
FacePoint faceCoordinates(int face, const Direction& d);

// Six square faces in face order, size x size RGB pixels each, top row first.
using Faces = std::array<std::vector<unsigned char>, faceset::FACE_COUNT>;

// The six faces of `picture` seen with `frontLongitude` (degrees) on +Z. The rows are shared
// out among `threads` threads (0: one per core); the bytes are the same for any count.
Faces makeFaces(const Picture& picture, int size, double frontLongitude, int threads = 0);

// Face `face` of those six alone, the same bytes.
std::vector<unsigned char> makeFace(const Picture& picture, int face, int size,
                                    double frontLongitude, int threads = 0);

} // namespace cubemap
