// make_fuzz_seeds DIR: writes a small set of BMP files that reach every decoding path of the
// reader (each bit count, both row orders, row padding, bit fields, run-length codes), so that
// a fuzz run has good starting points without any data from outside the repository.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"

namespace {

using bmptest::Bytes;

// Odd widths give padded rows; distinct byte values show a swapped channel or row.
Bytes ramp(int width, int height, int channels)
{
    Bytes pixels(size_t(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + 11);
    return pixels;
}

bool saveWithBmp(const std::string& dir)
{
    struct Case
    {
        const char* name;
        int width, height, channels;
    };
    const Case cases[] = {
        {"grey-3x2.bmp", 3, 2, 1}, {"rgb-5x3.bmp", 5, 3, 3}, {"rgb-topdown-5x3.bmp", 5, -3, 3},
        {"rgba-2x2.bmp", 2, 2, 4}, {"rgb-1x1.bmp", 1, 1, 3},
    };
    for (const Case& c : cases) {
        const Bytes pixels = ramp(c.width, c.height < 0 ? -c.height : c.height, c.channels);
        Image::Bmp bmp;
        if (!bmp.save((dir + "/" + c.name).c_str(), c.width, c.height, c.channels, pixels.data())) {
            std::fprintf(stderr, "%s: %s\n", c.name, bmp.getError().c_str());
            return false;
        }
    }
    return true;
}

// Formats the writer does not produce, from header fields and raw pixel bytes.
void writeByHand(const std::string& dir)
{
    bmptest::BmpHeader rle;
    rle.width = 4;
    rle.height = 2;
    rle.bitCount = 8;
    rle.compression = 1;
    // a run, an end of line, a literal run, a delta, end of bitmap
    const Bytes rleCodes = {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 0, 1};
    bmptest::writeFile(dir + "/rle8-4x2.bmp", bmptest::makeBmp(rle, rleCodes));

    bmptest::BmpHeader fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.masks[0] = 0x7c00; // 5-5-5 bit fields
    fields.masks[1] = 0x03e0;
    fields.masks[2] = 0x001f;
    bmptest::writeFile(dir + "/bitfields16-3x2.bmp", bmptest::makeBmp(fields, ramp(4, 2, 2)));

    bmptest::BmpHeader plain16 = fields;
    plain16.compression = 0;
    bmptest::writeFile(dir + "/rgb16-3x2.bmp", bmptest::makeBmp(plain16, ramp(4, 2, 2)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    if (!saveWithBmp(argv[1]))
        return 1;
    writeByHand(argv[1]);
    return 0;
}
