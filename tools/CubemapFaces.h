// Projection of an equirectangular (longitude-latitude) picture onto the six faces of an
// OpenGL cube map, in GL's face order and orientation, for the viewer's object-space lookup.
#pragma once

#include <string>
#include <vector>

namespace cubemap {

struct Direction
{
    double x, y, z;
};

struct LonLat
{
    double lon, lat; // degrees; east and north positive
};

// An 8-bit RGB picture, top row (north) first; columns run west to east from longitude -180.
struct Picture
{
    int width = 0, height = 0;
    const unsigned char* rgb = nullptr;
};

// The direction whose cube-map lookup lands on (s, t) of `face` (0 to 5: +X, -X, +Y, -Y, +Z,
// -Z), following the major-axis table of the GL specification. s and t run from 0 to 1; t = 0
// is the first uploaded row, which is the top row of a face image as Image::Bmp::read gives it.
Direction faceDirection(int face, double s, double t);

// Where the cube-map lookup of `d` lands on `face`, the inverse of faceDirection: s and t
// from the table's sc / |ma| and tc / |ma|. Meant for directions that lie on that face (its
// major axis is the face's axis); others give values outside 0 to 1.
struct FacePoint
{
    double s, t;
};
FacePoint faceCoordinates(int face, const Direction& d);

// Geographic position of a direction: +Y is north, and longitude grows from +Z towards +X, so
// that seen from outside the sphere east lies to the right and nothing is mirrored.
// `frontLongitude` is the longitude that +Z (the side facing the viewer at the start) shows.
LonLat toLonLat(const Direction& d, double frontLongitude);

// Bilinear sample; wraps across the date line, clamps at the poles.
void samplePicture(const Picture& picture, const LonLat& at, unsigned char rgb[3]);

// Why a picture of this size is no longitude-latitude map (empty, or not twice as wide as high
// within a pixel or 1 %), or empty when it is one and makeFace may take it.
std::string shapeRefusal(int width, int height);

// One square face, size x size RGB pixels, top row first, each texel the mean of 2 x 2
// samples.
std::vector<unsigned char> makeFace(const Picture& picture, int face, int size,
                                    double frontLongitude);

} // namespace cubemap
