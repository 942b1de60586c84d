// PNG writing: the pixels come back as given, and a failed write leaves the old file alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BmpFiles.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "PngFile.h"

namespace {

// 3 x 2 pixels: an odd row length catches a wrong stride, distinct rows a flip, and red != blue
// swapped channels.
const std::vector<unsigned char> RGB = {255, 0, 10, 0, 255, 20, 0, 0, 255, //
                                        9,   8, 7,  6, 5,   4,  3, 2, 1};

TEST(PngFile, PixelsComeBackAsWritten)
{
    bmptest::ScratchDir scratch;
    for (int channels : {1, 3}) {
        const std::string path = scratch.file("out.png");
        std::string error;
        const std::vector<unsigned char> pixels(RGB.begin(), RGB.begin() + 6 * channels);
        ASSERT_TRUE(writePngFile(path, 3, 2, channels, pixels.data(), error)) << error;

        const picturetest::DecodedImage read = picturetest::readPngFile(path);
        EXPECT_EQ(read.width, 3);
        EXPECT_EQ(read.height, 2);
        EXPECT_EQ(read.channels, channels);
        EXPECT_EQ(read.pixels, pixels);
    }
}

// What the viewer and the export write comes back through the picture reader as written, for
// every channel count, and one picture always encodes to the same bytes.
TEST(PngFile, ThePictureReaderGivesBackEveryChannelCountAndEncodingIsRepeatable)
{
    bmptest::ScratchDir scratch;
    const std::vector<unsigned char> rgba = {255, 0, 10, 1, 0, 255, 20, 2, 0, 0, 255, 3,
                                             9,   8, 7,  4, 6, 5,   4,  5, 3, 2, 1,   6};
    for (int channels = 1; channels <= 4; ++channels) {
        const std::vector<unsigned char> pixels(rgba.begin(), rgba.begin() + 6 * channels);
        const std::string png = encodePng(3, 2, channels, pixels.data());
        EXPECT_EQ(encodePng(3, 2, channels, pixels.data()), png) << channels;
        const std::string path = scratch.file("out.png");
        bmptest::writeFile(path, bmptest::Bytes(png.begin(), png.end()));
        const picture::PictureFile read = picture::readImage(path, picture::FACE_LIMITS);
        ASSERT_EQ(read.status, picture::PictureStatus::Read) << read.error;
        EXPECT_EQ(read.channels, channels);
        EXPECT_EQ(read.pixels, pixels) << channels;
    }
}

TEST(PngFile, AFailedWriteLeavesTheOldFile)
{
    bmptest::ScratchDir scratch;
    const std::string path = scratch.file("out.png");
    bmptest::writeFile(path, {'o', 'l', 'd'});
    std::string error;
    EXPECT_FALSE(writePngFile(path, 0, 2, 3, RGB.data(), error));
    EXPECT_EQ(error, "no picture to write");
    EXPECT_FALSE(writePngFile(scratch.file("missing/out.png"), 3, 2, 3, RGB.data(), error));
    EXPECT_NE(error, "");
    EXPECT_EQ(bmptest::readFile(path), (bmptest::Bytes{'o', 'l', 'd'}));
}

} // namespace
