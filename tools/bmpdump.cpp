// bmpdump: reads one BMP file with Image::Bmp, prints its width, height and bit count and
// writes the decoded pixels (top row first, file channel order) to a raw file.
#include <cstdio>
#include <iostream>

#include "Bmp.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " FILE.bmp OUT.raw" << std::endl;
        return 2;
    }
    Image::Bmp bmp;
    if (!bmp.read(argv[1])) {
        std::cout << bmp.getError() << std::endl;
        return 1;
    }
    std::cout << bmp.getWidth() << " " << bmp.getHeight() << " " << bmp.getBitCount() << std::endl;

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::cout << "Failed to open " << argv[2] << std::endl;
        return 1;
    }
    const size_t size = size_t(bmp.getDataSize());
    const bool written = std::fwrite(bmp.getData(), 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) {
        std::cout << "Failed to write " << argv[2] << std::endl;
        return 1;
    }
    return 0;
}
