// make_fuzz_seeds DIR: writes seeds for the fuzz targets, so that a fuzz run has good starting
// points without any data from outside the repository:
//   DIR/bmp      BMP files that reach every decoding path of the BMP reader (each bit count,
//                both row orders, row padding, bit fields, run-length codes)
//   DIR/picture  those, PNGs of each channel count and JPEGs of each kind the reader takes
//   DIR/faceset  six faces of mixed formats and sizes, as the face-set target reads them
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"
#include "FaceSetInput.h"
#include "PictureFiles.h"
#include "PngFile.h"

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

bool writePngs(const std::string& dir)
{
    for (int channels = 1; channels <= 4; ++channels) {
        const Bytes pixels = ramp(5, 3, channels);
        std::string error;
        const std::string name = dir + "/" + std::to_string(channels) + "-channels-5x3.png";
        if (!writePngFile(name, 5, 3, channels, pixels.data(), error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

// 13 x 9: more than one 8 x 8 block each way, and neither a multiple of 8.
bool writeJpegs(const std::string& dir)
{
    using picturetest::JpegKind;
    struct Case
    {
        const char* name;
        int channels;
        JpegKind kind;
    };
    const Case cases[] = {
        {"baseline-13x9.jpg", 3, JpegKind::Baseline},
        {"progressive-13x9.jpg", 3, JpegKind::Progressive},
        {"arithmetic-13x9.jpg", 3, JpegKind::Arithmetic},
        {"grey-13x9.jpg", 1, JpegKind::Baseline},
        {"cmyk-13x9.jpg", 4, JpegKind::Baseline},
        {"cmyk-progressive-13x9.jpg", 4, JpegKind::Progressive},
        {"ycck-13x9.jpg", 4, JpegKind::Ycck},
    };
    for (const Case& c : cases) {
        const Bytes pixels = ramp(13, 9, c.channels);
        if (!picturetest::writeJpegFile(dir + "/" + c.name, 13, 9, c.channels, pixels.data(), 75,
                                        c.kind)) {
            std::fprintf(stderr, "%s: cannot write\n", c.name);
            return false;
        }
    }
    return true;
}

std::string fileBytes(const std::string& path)
{
    const Bytes bytes = bmptest::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Sets of six faces: all of one format and size, formats mixed, one face of another size, and
// names that say another format than the bytes.
void writeFaceSets(const std::string& pictures, const std::string& dir)
{
    const std::string bmp = fileBytes(pictures + "/rgb-5x3.bmp");
    const std::string png = fileBytes(pictures + "/3-channels-5x3.png");
    const std::string jpeg = fileBytes(pictures + "/baseline-13x9.jpg");
    const std::string grey = fileBytes(pictures + "/grey-3x2.bmp");
    const struct
    {
        const char* name;
        std::pair<int, const std::string*> faces[6];
    } sets[] = {
        {"all-png", {{1, &png}, {1, &png}, {1, &png}, {1, &png}, {1, &png}, {1, &png}}},
        {"mixed", {{0, &bmp}, {1, &png}, {2, &jpeg}, {0, &bmp}, {1, &png}, {2, &jpeg}}},
        {"sizes", {{1, &png}, {1, &png}, {0, &grey}, {1, &png}, {2, &jpeg}, {1, &png}}},
        {"misnamed", {{2, &png}, {0, &jpeg}, {1, &bmp}, {1, &png}, {1, &png}, {1, &png}}},
    };
    for (const auto& set : sets) {
        std::string input;
        for (const auto& [extension, bytes] : set.faces)
            input += fuzzing::writeFaceRecord(extension, *bytes);
        bmptest::writeFile(dir + "/" + set.name, Bytes(input.begin(), input.end()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string bmps = root + "/bmp", pictures = root + "/picture",
                      faceSets = root + "/faceset";
    for (const std::string& dir : {bmps, pictures, faceSets}) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", dir.c_str(), error.message().c_str());
            return 1;
        }
    }
    if (!saveWithBmp(bmps))
        return 1;
    writeByHand(bmps);
    for (const auto& entry : std::filesystem::directory_iterator(bmps))
        std::filesystem::copy_file(entry.path(), pictures + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    if (!writePngs(pictures) || !writeJpegs(pictures))
        return 1;
    writeFaceSets(pictures, faceSets);
    return 0;
}
