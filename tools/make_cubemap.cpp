// make_cubemap: turns an equirectangular world picture (JPEG, PNG, ...) into the six 24-bit
// BMP faces of a cube map, PREFIX0.bmp to PREFIX5.bmp in GL's face order +X, -X, +Y, -Y, +Z, -Z.
// North is +Y. +Z, the side the viewer faces at the start, shows the front longitude (default
// 0, so Africa and Europe face the viewer); +X shows 90 degrees east of it, -Z the opposite
// side, -X 90 degrees west.
#include <cerrno>
#include <cstring>
#include <future>
#include <iostream>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Bmp.h"
#include "CubemapFaces.h"
#include "FaceSet.h"
#include "FaceSource.h"
#include "NumberParse.h"
#include "PictureFile.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_ARGUMENTS = 2;
constexpr int MAX_FACE_SIZE = facesource::MAX_FACE_SIZE;
constexpr picture::PictureLimits LIMITS = picture::WORLD_PICTURE_LIMITS;

const std::string MAX_PICTURE_SIZE =
    std::to_string(LIMITS.maxWidth) + " x " + std::to_string(LIMITS.maxHeight);

struct Options
{
    int size = 512;
    double frontLongitude = 0;
    std::string input;
    std::string prefix = "earth_cubemap";
};

void printUsage(const char* program)
{
    std::cout
        << "usage: " << program
        << " [--size N] [--front-longitude DEGREES] WORLD_IMAGE [OUTPUT_PREFIX]\n"
           "  Writes OUTPUT_PREFIX0.bmp to OUTPUT_PREFIX5.bmp (default prefix "
           "earth_cubemap),\n"
           "  N x N pixels each, 1 to "
        << MAX_FACE_SIZE
        << " (default 512). WORLD_IMAGE is a longitude-latitude\n"
           "  map (PNG, JPEG or BMP): twice as wide as high, north at the top, longitude -180\n"
           "  at the left edge, at most "
        << MAX_PICTURE_SIZE
        << " pixels. The front longitude (default 0) faces\n"
           "  the viewer at the start. The six faces replace earlier ones only when all are\n"
           "  written."
        << std::endl;
}

// Reads the arguments; returns an error message, empty when they are valid.
std::string parseOptions(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--size" || arg == "--front-longitude";
        if (takesValue && i + 1 == argc) {
            return "option '" + arg + "' needs a value";
        }
        if (arg == "--size") {
            const std::string text = argv[++i];
            std::optional<int> size = parseInteger(text, 1, MAX_FACE_SIZE);
            if (!size) {
                return "option '--size' needs a whole number from 1 to " +
                       std::to_string(MAX_FACE_SIZE) + ", not '" + text + "'";
            }
            options.size = *size;
        } else if (arg == "--front-longitude") {
            const std::string text = argv[++i];
            std::optional<double> longitude = parseFiniteDouble(text);
            if (!longitude) {
                return "option '--front-longitude' needs a number of degrees, not '" + text + "'";
            }
            options.frontLongitude = *longitude;
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (positional == 0) {
            options.input = arg;
            ++positional;
        } else if (positional == 1) {
            options.prefix = arg;
            ++positional;
        } else {
            return "more than one output prefix given";
        }
    }
    return options.input.empty() ? "no world image given" : "";
}

// Writes the six faces beside their files and replaces the old ones only when all are
// written, so that a failure leaves the earlier set whole. Each face is made on all cores
// while the one before it is written, so the writing adds almost no time.
bool writeFaces(const Options& options, const cubemap::Picture& picture)
{
    auto makeFace = [&](int face) {
        return std::async(std::launch::async, [&options, &picture, face] {
            return cubemap::makeFace(picture, face, options.size, options.frontLongitude);
        });
    };
    AtomicFileSet files;
    Image::Bmp writer;
    std::future<std::vector<unsigned char>> next = makeFace(0);
    for (int face = 0; face < faceset::FACE_COUNT; ++face) {
        const std::vector<unsigned char> pixels = next.get();
        if (face + 1 < faceset::FACE_COUNT)
            next = makeFace(face + 1);
        const std::string name = options.prefix + std::to_string(face) + ".bmp";
        std::string error;
        // Rows are top row first; the positive height makes the usual bottom-up file.
        auto writeFace = [&](std::ostream& out, std::string& writeError) {
            if (writer.write(out, options.size, options.size, 3, pixels.data())) {
                return true;
            }
            // A failed stream says why through errno (full disk, file size limit).
            writeError = out ? writer.getError() : std::strerror(errno);
            return false;
        };
        if (!files.stage(name, writeFace, error)) {
            std::cout << "Failed to write " << name << ": " << error << "\nNo face was replaced."
                      << std::endl;
            return false;
        }
    }
    std::string error;
    if (!files.commit(error)) {
        std::cout << "Failed to replace the faces: " << error << std::endl;
        return false;
    }
    for (int face = 0; face < faceset::FACE_COUNT; ++face) {
        std::cout << "Wrote " << options.prefix << face << ".bmp" << std::endl;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const std::string argumentError = parseOptions(argc, argv, options);
    if (!argumentError.empty()) {
        std::cout << argv[0] << ": " << argumentError << std::endl;
        printUsage(argv[0]);
        return EXIT_BAD_ARGUMENTS;
    }

    faceset::FaceImage picture;
    const std::string refusal = facesource::readPicture(options.input, picture);
    if (!picture.note.empty()) {
        std::cout << picture.note << std::endl;
    }
    if (!refusal.empty()) {
        std::cout << "Failed to read " << options.input << ": " << refusal << std::endl;
        return EXIT_FAILED;
    }
    const bool written = writeFaces(
        options, {picture.width, picture.height, picture.channels, picture.pixels.data()});
    return written ? 0 : EXIT_FAILED;
}
