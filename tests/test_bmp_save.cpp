// Tests of Image::Bmp::save: the exact bytes it writes, its refusals, round trips through the
// reader and a check of its files by an independent decoder (Python's PIL).
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Bmp.h"
#include "BmpFiles.h"

using bmptest::Bytes;
using bmptest::getU16;
using bmptest::getU32;

namespace {

const char* const FIVE_CHANNELS_AND_MORE =
    "A channel count above 4 is not written: BMP readers take at most 32 bits per pixel.";

// Pixels whose every byte differs, so that swapped channels, reversed rows or lost padding all
// change the result.
Bytes distinctPixels(int width, int height, int channels)
{
    Bytes pixels(size_t(width) * std::abs(height) * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(7 + 13 * i);
    return pixels;
}

class BmpSave : public ::testing::Test
{
protected:
    bmptest::ScratchDir dir;
    Image::Bmp bmp;
    std::string path = dir.file("out.bmp");
};

TEST_F(BmpSave, TwoByTwoRgbHasPaddedBgrRowsBottomUp)
{
    const Bytes pixels = {1,  2,  3,  4,  5,  6,   // top row
                          11, 12, 13, 14, 15, 16}; // bottom row
    ASSERT_TRUE(bmp.save(path.c_str(), 2, 2, 3, pixels.data())) << bmp.getError();
    EXPECT_EQ(bmp.getError(), "No error.");
    const Bytes file = bmptest::readFile(path);
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(getU32(file, 2), 70u);
    EXPECT_EQ(getU32(file, 6), 0u); // both reserved fields
    EXPECT_EQ(getU32(file, 10), 54u);
    EXPECT_EQ(getU32(file, 14), 40u);
    EXPECT_EQ(getU32(file, 18), 2u);
    EXPECT_EQ(getU32(file, 22), 2u);
    EXPECT_EQ(getU16(file, 26), 1u);
    EXPECT_EQ(getU16(file, 28), 24u);
    EXPECT_EQ(getU32(file, 30), 0u);
    EXPECT_EQ(getU32(file, 34), 16u);
    EXPECT_EQ(getU32(file, 38), 2835u);
    EXPECT_EQ(getU32(file, 42), 2835u);
    EXPECT_EQ(getU32(file, 46), 0u);
    EXPECT_EQ(getU32(file, 50), 0u);
    // Positive height: the file is bottom-up, so the caller's last row comes first.
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
              (Bytes{13, 12, 11, 16, 15, 14, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
}

TEST_F(BmpSave, NegativeHeightWritesTopDownRowsAsGiven)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(bmp.save(path.c_str(), 2, -2, 3, pixels.data()));
    const Bytes file = bmptest::readFile(path);
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(int32_t(getU32(file, 22)), -2);
    EXPECT_EQ(getU32(file, 34), 16u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
              (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 13, 12, 11, 16, 15, 14, 0, 0}));
}

TEST_F(BmpSave, GreyImageGetsAGreyRampAndPaddedRows)
{
    const Bytes pixels = {9, 8, 7};
    ASSERT_TRUE(bmp.save(path.c_str(), 3, 1, 1, pixels.data()));
    const Bytes file = bmptest::readFile(path);
    ASSERT_EQ(file.size(), 1082u);
    EXPECT_EQ(getU32(file, 2), 1082u);
    EXPECT_EQ(getU32(file, 10), 1078u);
    EXPECT_EQ(getU16(file, 28), 8u);
    EXPECT_EQ(getU32(file, 34), 4u);
    EXPECT_EQ(getU32(file, 46), 256u);
    for (int i = 0; i < 256; ++i) {
        const Bytes entry(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i);
        ASSERT_EQ(entry, (Bytes{uint8_t(i), uint8_t(i), uint8_t(i), 0})) << "entry " << i;
    }
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), (Bytes{9, 8, 7, 0}));
}

TEST_F(BmpSave, FourAndTwoChannelsNeedNoPaddingAndNoTable)
{
    // One row, so the row order plays no part: 4 channels get red and blue exchanged, 2
    // channels are written as they are.
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(bmp.save(path.c_str(), 3, 1, 4, rgba.data()));
    Bytes file = bmptest::readFile(path);
    EXPECT_EQ(getU16(file, 28), 32u);
    EXPECT_EQ(getU32(file, 34), 12u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}));

    const Bytes pairs = {1, 2, 3, 4};
    ASSERT_TRUE(bmp.save(path.c_str(), 2, 1, 2, pairs.data()));
    file = bmptest::readFile(path);
    EXPECT_EQ(file.size(), 58u);
    EXPECT_EQ(getU16(file, 28), 16u);
    EXPECT_EQ(getU32(file, 10), 54u);
    EXPECT_EQ(getU32(file, 46), 0u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), pairs);
}

TEST_F(BmpSave, RefusalsLeaveNoFile)
{
    const Bytes pixels(12, 1);
    struct Case
    {
        const char* name;
        int width, height, channels;
        const unsigned char* pixels;
        const char* message;
    };
    const std::string p = path;
    for (const Case& c : std::vector<Case>{
             {nullptr, 2, 2, 3, pixels.data(), "File name is not specified (NULL pointer)."},
             {p.c_str(), 2, 2, 3, nullptr, "File name is not specified (NULL pointer)."},
             {p.c_str(), 0, 2, 3, pixels.data(), "Zero width or height."},
             {p.c_str(), 2, 0, 3, pixels.data(), "Zero width or height."},
             {p.c_str(), -2, 2, 3, pixels.data(), "Negative width or a channel count below 1."},
             {p.c_str(), 2, 2, 0, pixels.data(), "Negative width or a channel count below 1."},
             {p.c_str(), 1 << 30, 8, 4, pixels.data(), "The image is too large for a BMP file."},
             // Padded rows of 2^32 bytes times 2^31 rows, and wider still: the image size
             // overflows 64 bits, so the refusal must come before it is computed.
             {p.c_str(), INT_MAX, INT_MIN, 2, pixels.data(),
              "The image is too large for a BMP file."},
             {p.c_str(), INT_MAX, INT_MIN, INT_MAX, pixels.data(),
              "The image is too large for a BMP file."},
             // Files that no reader opens: 40, 48 and 64 bits per pixel, and one byte per pixel
             // more than the 1 GiB the reader takes (either sign of the height).
             {p.c_str(), 2, 2, 5, pixels.data(), FIVE_CHANNELS_AND_MORE},
             {p.c_str(), 2, 2, 6, pixels.data(), FIVE_CHANNELS_AND_MORE},
             {p.c_str(), 2, 2, 8, pixels.data(), FIVE_CHANNELS_AND_MORE},
             {p.c_str(), 32768, 32769, 1, pixels.data(), "The image is too large for a BMP file."},
             {p.c_str(), 32769, -32768, 1, pixels.data(), "The image is too large for a BMP file."},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_FALSE(bmp.save(c.name, c.width, c.height, c.channels, c.pixels));
        EXPECT_EQ(bmp.getError(), c.message);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(BmpSave, OpenAndWriteFailuresAreReported)
{
    const Bytes pixels(3, 1);
    const std::string inMissingDir = dir.file("no/such/dir.bmp");
    EXPECT_FALSE(bmp.save(inMissingDir.c_str(), 1, 1, 3, pixels.data()));
    EXPECT_EQ(bmp.getError(), "Failed to open an optput file.");

    // A device is not replaced by a file (the write goes to a temporary file and a rename).
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(bmp.save("/dev/full", 1, 1, 3, pixels.data()));
    EXPECT_EQ(bmp.getError(), "Failed to open an optput file.");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A write cut short (here by a file size limit, as by a full disk) reports failure and leaves
// the earlier file byte for byte, with no partial or temporary file beside it.
TEST_F(BmpSave, FailedWriteLeavesTheEarlierFileWhole)
{
    const Bytes earlier = distinctPixels(5, 3, 3);
    ASSERT_TRUE(bmp.save(path.c_str(), 5, 3, 3, earlier.data())) << bmp.getError();
    const Bytes before = bmptest::readFile(path);

    const Bytes larger = distinctPixels(64, 64, 3); // 12 KiB, over the limit below
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = bmp.save(path.c_str(), 64, 64, 3, larger.data());
        _exit(!saved && bmp.getError() == "Failed to write the output file." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "save did not report failure";
    EXPECT_EQ(bmptest::readFile(path), before);
    EXPECT_EQ(std::distance(
                  std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                  std::filesystem::directory_iterator()),
              1);
}

TEST_F(BmpSave, LeavesTheHeldImageAndTheCallersPixelsAlone)
{
    const Bytes original = distinctPixels(3, 2, 3);
    Bytes pixels = original;
    const std::string first = dir.file("first.bmp");
    ASSERT_TRUE(bmp.save(first.c_str(), 3, 2, 3, pixels.data()));
    ASSERT_TRUE(bmp.read(first.c_str()));
    ASSERT_TRUE(bmp.save(path.c_str(), 3, 2, 3, pixels.data()));
    EXPECT_EQ(pixels, original);
    EXPECT_EQ(bmp.getWidth(), 3);
    EXPECT_EQ(Bytes(bmp.getDataRGB(), bmp.getDataRGB() + 18), original);
}

// Widths 1, 2, 3, 5 give every padding from 0 to 3 bytes for 1 and 3 channels.
struct Shape
{
    int width, height, channels;
};

std::vector<Shape> roundTripShapes()
{
    std::vector<Shape> shapes;
    for (int channels : {1, 3, 4})
        for (int width : {1, 2, 3, 5})
            for (int height : {3, -3, 1})
                shapes.push_back({width, height, channels});
    return shapes;
}

TEST_F(BmpSave, RoundTripThroughTheReaderGivesThePixelsBack)
{
    for (const Shape& s : roundTripShapes()) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + "x" +
                     std::to_string(s.channels));
        const Bytes pixels = distinctPixels(s.width, s.height, s.channels);
        ASSERT_TRUE(bmp.save(path.c_str(), s.width, s.height, s.channels, pixels.data()));
        Image::Bmp reader;
        ASSERT_TRUE(reader.read(path.c_str())) << reader.getError();
        EXPECT_EQ(reader.getWidth(), s.width);
        EXPECT_EQ(reader.getHeight(), std::abs(s.height));
        EXPECT_EQ(reader.getBitCount(), 8 * s.channels);
        ASSERT_EQ(reader.getDataSize(), int(pixels.size()));
        EXPECT_EQ(Bytes(reader.getDataRGB(), reader.getDataRGB() + pixels.size()), pixels);
    }
}

// Decodes a file with PIL and returns its pixels as RGB, top row first. The system's Python,
// where the Debian package installs PIL, not whatever python3 comes first on the path.
Bytes decodeWithPil(const std::string& path)
{
    const std::string command =
        "/usr/bin/python3 -c 'import sys; from PIL import Image; "
        "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' " +
        path;
    Bytes out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        unsigned char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        pclose(pipe);
    }
    return out;
}

Bytes asRgb(const Bytes& pixels, int channels)
{
    Bytes rgb;
    for (size_t i = 0; i < pixels.size(); i += channels)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(pixels[i + (channels == 1 ? 0 : c)]);
    return rgb;
}

TEST_F(BmpSave, AnIndependentDecoderSeesTheSamePixels)
{
    for (const Shape& s : roundTripShapes()) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + "x" +
                     std::to_string(s.channels));
        const Bytes pixels = distinctPixels(s.width, s.height, s.channels);
        ASSERT_TRUE(bmp.save(path.c_str(), s.width, s.height, s.channels, pixels.data()));
        EXPECT_EQ(decodeWithPil(path), asRgb(pixels, s.channels));
    }
}

} // namespace
