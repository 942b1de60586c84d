// picturedump: reads one picture (PNG, JPEG or BMP, told by its bytes) with picture::readImage
// within the face limits, prints its width, height, channel count and format and writes the
// decoded pixels (top row first) to a raw file. The PNG conformance runner calls it.
#include <cstdio>
#include <iostream>

#include "PictureFile.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " FILE OUT.raw" << std::endl;
        return 2;
    }
    const picture::PictureFile file = picture::readImage(argv[1], picture::FACE_LIMITS);
    if (file.status != picture::PictureStatus::Read) {
        std::cout << file.error << std::endl;
        return 1;
    }
    std::cout << file.width << " " << file.height << " " << file.channels << " "
              << picture::formatName(file.format) << std::endl;

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::cout << "Failed to open " << argv[2] << std::endl;
        return 1;
    }
    const bool written =
        std::fwrite(file.pixels.data(), 1, file.pixels.size(), out) == file.pixels.size();
    if (std::fclose(out) != 0 || !written) {
        std::cout << "Failed to write " << argv[2] << std::endl;
        return 1;
    }
    return 0;
}
