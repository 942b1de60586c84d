// What --faces or a drop onto the window names: one longitude-latitude picture, made into six
// faces on load, or a face set (a folder, a prefix, or six files). No GL here.
//
// Usage:
//     if (facesource::isPicture(path)) {
//         const facesource::MadeFaces made = facesource::facesFromPicture(path, settings);
//         if (!made.note.empty()) ... tell the user once ...
//         if (!made.error.empty()) ... report made.error ...
//         ... print made.report, use made.faces (six square RGB faces) ...
//     }
//     const facesource::DroppedFaces dropped = facesource::planDrop(droppedPaths);
#pragma once

#include <array>
#include <string>
#include <vector>

#include "FaceSet.h"
#include "Timer.h"

namespace facesource {

// The largest face edge a picture is made into; the smallest is 1.
constexpr int MAX_FACE_SIZE = 8192;

struct PictureSettings
{
    double frontLongitude = 0; // the longitude +Z shows, in degrees
    int faceSize = 0;          // 0: the picture's width / 4 rounded down to a power of two
    int maxFaceSize =
        MAX_FACE_SIZE; // larger default sizes are cut to it; larger asked sizes refused
};

// True when `path` is one file, which --faces then takes as a picture; a folder or a prefix
// keeps its face-set meaning.
bool isPicture(const std::string& path);

// Why a picture of this size is no longitude-latitude map (empty, or not twice as wide as high
// within a pixel or 1 %), or empty when it is one.
std::string shapeProblem(int width, int height);

// The picture at `path`, decoded by faceset::loadFaceImage within the limits of a
// longitude-latitude picture; the reason it is refused (not decodable, or shapeProblem), or
// empty. picture.note says when the name gave another format than the bytes.
std::string readPicture(const std::string& path, faceset::FaceImage& picture);

// The face edge `settings` gives a picture `pictureWidth` wide.
int faceSizeFor(int pictureWidth, const PictureSettings& settings);

struct MadeFaces
{
    std::array<faceset::FaceImage, faceset::FACE_COUNT> faces; // square RGB faces
    std::string error;  // why nothing was made; empty on success
    std::string report; // "Made 6 faces of 2048x2048 from earth.jpg (8192x4096) in 0.21 s"
    std::string note;   // set when the picture's name says another format than its bytes
};

// Reads the picture and makes its six faces, timing both.
MadeFaces facesFromPicture(const std::string& path, const PictureSettings& settings);

// The six faces of a picture already decoded (by a browser, say), named `name` in the messages;
// the report's time is read from `timer`.
MadeFaces facesFromImage(const faceset::FaceImage& picture, const std::string& name,
                         const PictureSettings& settings, Timer& timer);

// What a drop of files onto the window asks for: one path is taken as --faces takes it, six
// files as one face set in any order.
struct DroppedFaces
{
    std::string facesPath;    // the one path dropped
    faceset::FacePaths files; // six dropped files in face order
    std::string error;        // why the drop is refused; empty otherwise
};
DroppedFaces planDrop(const std::vector<std::string>& paths);

} // namespace facesource
