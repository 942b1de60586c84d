// make_cubemap: turns an equirectangular world picture (JPEG, PNG, ...) into the six 24-bit
// BMP faces of a cube map, PREFIX0.bmp to PREFIX5.bmp in GL's face order +X, -X, +Y, -Y, +Z, -Z.
// North is +Y. +Z, the side the viewer faces at the start, shows the front longitude (default
// 0, so Africa and Europe face the viewer); +X shows 90 degrees east of it, -Z the opposite
// side, -X 90 degrees west.
#include <cstdlib>
#include <iostream>
#include <string>

#include <stb_image.h>

#include "Bmp.h"
#include "CubemapFaces.h"

namespace {

struct Options
{
    int size = 512;
    double frontLongitude = 0;
    std::string input;
    std::string prefix = "earth_cubemap";
};

void printUsage(const char* program)
{
    std::cout << "usage: " << program
              << " [--size N] [--front-longitude DEGREES] WORLD_IMAGE [OUTPUT_PREFIX]\n"
                 "  Writes OUTPUT_PREFIX0.bmp to OUTPUT_PREFIX5.bmp (default prefix "
                 "earth_cubemap),\n"
                 "  N x N pixels each (default 512). WORLD_IMAGE is a longitude-latitude map:\n"
                 "  twice as wide as high, north at the top, longitude -180 at the left edge.\n"
                 "  The front longitude (default 0) faces the viewer at the start."
              << std::endl;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            options.size = std::atoi(argv[++i]);
        } else if (arg == "--front-longitude" && i + 1 < argc) {
            options.frontLongitude = std::atof(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (positional == 0) {
            options.input = arg;
            ++positional;
        } else if (positional == 1) {
            options.prefix = arg;
            ++positional;
        } else {
            return false;
        }
    }
    return !options.input.empty() && options.size > 0 && options.size <= 8192;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage(argv[0]);
        return 2;
    }

    int width = 0, height = 0, channels = 0;
    unsigned char* rgb = stbi_load(options.input.c_str(), &width, &height, &channels, 3);
    if (!rgb) {
        std::cout << "Failed to read " << options.input << ": " << stbi_failure_reason()
                  << std::endl;
        return 1;
    }
    const cubemap::Picture picture{width, height, rgb};

    int status = 0;
    Image::Bmp writer;
    for (int face = 0; face < 6 && status == 0; ++face) {
        const std::string name = options.prefix + std::to_string(face) + ".bmp";
        const auto pixels = cubemap::makeFace(picture, face, options.size, options.frontLongitude);
        // Rows are top row first; the positive height makes the usual bottom-up file.
        if (writer.save(name.c_str(), options.size, options.size, 3, pixels.data())) {
            std::cout << "Wrote " << name << std::endl;
        } else {
            std::cout << "Failed to write " << name << ": " << writer.getError() << std::endl;
            status = 1;
        }
    }
    stbi_image_free(rgb);
    return status;
}
