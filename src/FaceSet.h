// Cube-map face sets: finding the six face files of a folder or a file prefix by the usual
// naming schemes, loading one face from BMP, PNG or JPEG (picture::readImage), and checking that
// six faces make a cube map that GL accepts. No GL here.
//
// Usage:
//     const faceset::FaceFiles files = faceset::findFaceSet(path); // folder or prefix
//     if (!files.error.empty()) ... report files.error ...
//     std::array<faceset::FaceImage, faceset::FACE_COUNT> faces;
//     for (int k = 0; k < faceset::FACE_COUNT; ++k)
//         faces[k] = faceset::loadFaceImage(files.paths[k]); // check faces[k].status
//     for (const std::string& problem : faceset::checkFaceSet(faces, files.paths))
//         ... one line per bad face ...
#pragma once

#include <array>
#include <string>
#include <vector>

#include "PictureFile.h"

namespace faceset {

constexpr int FACE_COUNT = 6;

// Every face list here is in GL's cube-map order: face k goes to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + k.
inline constexpr std::array<const char*, FACE_COUNT> FACE_LABELS = {"+X", "-X", "+Y",
                                                                    "-Y", "+Z", "-Z"};

// The viewer's own faces are this prefix's 0 to 5; it is also the first folder naming scheme.
inline constexpr const char* DEFAULT_FACE_PREFIX = "earth_cubemap";

// The file extensions a face may have, in the order they are tried.
inline constexpr std::array<const char*, 3> FACE_EXTENSIONS = {".bmp", ".png", ".jpg"};

using FacePaths = std::array<std::string, FACE_COUNT>;

struct FaceFiles
{
    FacePaths paths;   // in face order; all empty when there is an error
    std::string error; // empty when the six faces were found
};

// `path` is either a folder holding exactly one complete set among earth_cubemap0..5,
// posx/negx/posy/negy/posz/negz and px/nx/py/ny/pz/nz, or a prefix P meaning the files P0 to
// P5. Each face may have any one of FACE_EXTENSIONS. Several complete sets in a folder, or two
// files for one face, are an error naming them; an incomplete set is an error naming the faces
// missing from the nearest set.
FaceFiles findFaceSet(const std::string& path);

// The folder naming schemes and extensions as messages name them:
// "earth_cubemap0..5, posx..negz or px..nz (.bmp, .png or .jpg)".
std::string faceSetNames();

// Six files of one set given in any order (as a drop onto a window gives them), put in face
// order: in one folder, named as one of the folder schemes or as P0 to P5 for some prefix P,
// each with any one of FACE_EXTENSIONS. Otherwise an error saying how a set is named.
FaceFiles orderFaceFiles(const std::vector<std::string>& files);

enum class FaceStatus {
    Loaded,
    Unreadable,       // missing, unreadable or not decodable
    UnsupportedFormat // a BMP whose bits per pixel are not 8, 24 or 32
};

struct FaceImage
{
    int width = 0, height = 0;
    int channels = 0;                  // 1 grey, 3 RGB or 4 RGBA
    std::vector<unsigned char> pixels; // rows top first, tightly packed
    FaceStatus status = FaceStatus::Unreadable;
    std::string error; // the decoder's reason when not loaded
    std::string note;  // set when the name says another format than the bytes
};

// Read through picture::readImage within `limits`: PNG, JPEG or BMP as the file's bytes say,
// whatever its name. Grey with alpha becomes RGBA.
FaceImage loadFaceImage(const std::string& path,
                        const picture::PictureLimits& limits = picture::FACE_LIMITS);

// One message per bad face, naming the face, its file and why: empty, not square, larger than
// `maxSize` (when not 0), or of another size or channel count than face +X. Empty when the
// faces make a complete cube map.
std::vector<std::string> checkFaceSet(const std::array<FaceImage, FACE_COUNT>& faces,
                                      const FacePaths& paths, int maxSize = 0);

} // namespace faceset
