// Tests of 8-bit run-length decoding: the row-aware decoder the reader uses, run-length files
// through the reader, and the continuous two-pointer decoder kept for callers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"

using bmptest::BmpHeader;
using bmptest::Bytes;

namespace {

const uint8_t UNTOUCHED = 0xAA;
const size_t GUARD = 32;

// Decodes into a buffer filled with UNTOUCHED and followed by guard bytes, so that a pixel
// the decoder fails to zero, or a write past the image, shows. The stream is passed with its
// exact size, so that the sanitizers catch a read past it.
Bytes decodeRows(const Bytes& stream, int width, int height, bool bottomUp = false)
{
    const size_t size = size_t(width) * size_t(height);
    Bytes out(size + GUARD, UNTOUCHED);
    const Bytes exact(stream);
    EXPECT_TRUE(Image::Bmp::decodeRLE8Rows(exact.data(), exact.size(), out.data(), width, height,
                                           bottomUp));
    EXPECT_EQ(Bytes(out.begin() + ptrdiff_t(size), out.end()), Bytes(GUARD, UNTOUCHED))
        << "written past the image";
    out.resize(size);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes zeros(size_t n)
{
    return Bytes(n, 0);
}

struct RowCase
{
    const char* what;
    int width, height;
    bool bottomUp;
    Bytes stream;
    Bytes expected; // top row first
};

// Codes: (n, v) a run of n pixels v; (0, 0) end of line; (0, 1) end of bitmap; (0, 2, dx, dy)
// delta; (0, n, ...) n literal pixels, padded to an even count.
std::vector<RowCase> rowCases()
{
    return {
        {"rows padded to a multiple of 4 pixels, as common tools write them",
         3,
         2,
         false,
         {3, 1, 1, 9, 0, 0, 2, 2, 1, 3, 1, 9, 0, 0, 0, 1},
         {1, 1, 1, 2, 2, 3}},
        {"an early end of line leaves the rest of the row 0",
         4,
         2,
         false,
         {2, 5, 0, 0, 1, 6, 0, 1},
         {5, 5, 0, 0, 6, 0, 0, 0}},
        {"a delta moves right and to a later row",
         4,
         3,
         false,
         {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
        {"a delta within a row", 4, 1, false, {1, 1, 0, 2, 2, 0, 1, 2, 0, 1}, {1, 0, 0, 2}},
        {"a run beyond the row's end is dropped, not wrapped",
         2,
         2,
         false,
         {5, 1, 0, 0, 1, 2, 0, 1},
         {1, 1, 2, 0}},
        {"literal pixels beyond the row's end are dropped",
         2,
         2,
         false,
         {0, 3, 7, 8, 9, 0, 0, 0, 1, 2, 0, 1},
         {7, 8, 2, 0}},
        {"pixels past the last row are dropped", 2, 1, false, {2, 1, 0, 0, 2, 2, 0, 1}, {1, 1}},
        {"a delta past the last row ends the image",
         2,
         2,
         false,
         {1, 4, 0, 2, 0, 9, 1, 5, 0, 1},
         {4, 0, 0, 0}},
        {"a stream without end of bitmap keeps what it painted",
         3,
         2,
         false,
         {2, 4},
         {4, 4, 0, 0, 0, 0}},
        {"a lone byte after the last code is ignored", 3, 1, false, {2, 4, 7}, {4, 4, 0}},
        {"cut literal pixels keep what arrived", 4, 1, false, {0, 6, 1, 2}, {1, 2, 0, 0}},
        {"a cut delta moves nothing and ends", 2, 1, false, {1, 3, 0, 2, 1}, {3, 0}},
        {"end of bitmap leaves the rest 0", 3, 2, false, {1, 8, 0, 1, 3, 3}, {8, 0, 0, 0, 0, 0}},
        // Short runs and literals are written with a wider store than they need; the extra
        // bytes (run values, and the stream bytes after the literals) must not survive.
        {"short runs and literals in a wide row leave nothing behind",
         20,
         3,
         false,
         {0, 3, 1, 2, 3, 0, 0, 0, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         concat({{1, 2, 3}, zeros(17), {5, 5}, zeros(18), zeros(20)})},
        {"a long run in a wide row",
         40,
         1,
         false,
         {30, 7, 9, 8, 0, 1},
         concat({Bytes(30, 7), Bytes(9, 8), zeros(1)})},
        {"bottom-up: the stream starts at the bottom and a delta moves up",
         2,
         3,
         true,
         {1, 1, 0, 2, 0, 1, 1, 2, 0, 1},
         {0, 0, 0, 2, 1, 0}},
        {"bottom-up: a delta over several rows leaves them 0",
         2,
         5,
         true,
         {1, 1, 0, 2, 0, 3, 1, 2, 0, 1},
         {0, 0, 0, 2, 0, 0, 0, 0, 1, 0}},
        {"no rows", 3, 0, false, {3, 1, 0, 1}, {}},
        {"empty rows", 0, 3, true, {3, 1, 0, 0, 0, 2, 4, 4, 0, 1}, {}},
    };
}

TEST(BmpDecodeRLE8Rows, ReadsTheStreamRowByRow)
{
    for (const RowCase& c : rowCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeRows(c.stream, c.width, c.height, c.bottomUp), c.expected);
    }
}

TEST(BmpDecodeRLE8Rows, RefusesNullPointersAndNegativeSizes)
{
    const unsigned char stream[] = {0, 1};
    unsigned char out[4] = {};
    EXPECT_FALSE(Image::Bmp::decodeRLE8Rows(nullptr, 2, out, 2, 2, true));
    EXPECT_FALSE(Image::Bmp::decodeRLE8Rows(stream, 2, nullptr, 2, 2, true));
    EXPECT_FALSE(Image::Bmp::decodeRLE8Rows(stream, 2, out, -2, 2, true));
    EXPECT_FALSE(Image::Bmp::decodeRLE8Rows(stream, 2, out, 2, -2, true));
}

// Encodes rows (top-down) completely: runs of equal pixels as runs, other stretches as
// literal pixels, each row closed by an end of line.
Bytes encodeCompletely(const Bytes& pixels, int width, int height)
{
    Bytes stream;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x])
                ++run;
            int literal = 0;
            while (x + literal < width && literal < 255 &&
                   (x + literal + 1 >= width || row[x + literal + 1] != row[x + literal]))
                ++literal;
            if (run == 1 && literal >= 3) {
                stream.insert(stream.end(), {0, uint8_t(literal)});
                stream.insert(stream.end(), row + x, row + x + literal);
                if (literal % 2)
                    stream.push_back(0);
                x += literal;
            } else {
                stream.insert(stream.end(), {uint8_t(run), row[x]});
                x += run;
            }
        }
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

TEST(BmpDecodeRLE8Rows, CompleteRowsDecodeAsTheContinuousDecoderDoes)
{
    // Stretches of repeats and of changing values, and rows wider than one run, so that runs,
    // literals of every parity and long runs all occur; the widths are odd and even.
    for (const int width : {1, 7, 40, 300}) {
        SCOPED_TRACE(width);
        const int height = 5;
        Bytes pixels(size_t(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i % 11 < 6 ? i / 11 : i * 37);
        const Bytes stream = encodeCompletely(pixels, width, height);

        Bytes continuous(pixels.size(), UNTOUCHED);
        ASSERT_TRUE(Image::Bmp::decodeRLE8(stream.data(), stream.size(), continuous.data(),
                                           continuous.size()));
        EXPECT_EQ(continuous, pixels);
        EXPECT_EQ(decodeRows(stream, width, height), continuous);
    }
}

class BmpReadRunLength : public ::testing::Test
{
protected:
    bmptest::ScratchDir dir;
    Image::Bmp bmp;

    bool readRle(int width, int height, const Bytes& stream)
    {
        BmpHeader header;
        header.width = width;
        header.height = height;
        header.bitCount = 8;
        header.compression = 1;
        const std::string path = dir.file("rle.bmp");
        bmptest::writeFile(path, bmptest::makeBmp(header, stream));
        return bmp.read(path.c_str());
    }
    Bytes pixels() const { return Bytes(bmp.getData(), bmp.getData() + bmp.getDataSize()); }
};

TEST_F(BmpReadRunLength, ImageMagickStyleOddWidthFileIsRead)
{
    // 3 x 2, bottom-up, each row padded to 4 pixels: once refused as corrupt.
    ASSERT_TRUE(readRle(3, 2, {3, 1, 1, 0, 0, 0, 1, 2, 2, 3, 1, 0, 0, 0, 0, 1})) << bmp.getError();
    EXPECT_EQ(pixels(), (Bytes{2, 3, 3, 1, 1, 1}));
    // Palette indices: one array serves both orders.
    EXPECT_EQ(bmp.getDataRGB(), bmp.getData());
}

TEST_F(BmpReadRunLength, SkippedPixelsAreZeroEvenInReusedMemory)
{
    // A fully painted image first, released, so that the next one may get its memory back.
    const int width = 64, height = 64;
    Bytes full;
    for (int y = 0; y < height; ++y)
        full.insert(full.end(), {64, 9, 0, 0});
    ASSERT_TRUE(readRle(width, height, full));
    bmp.init();
    // One pixel on the second row (from the bottom) after a delta, then the end of bitmap.
    ASSERT_TRUE(readRle(width, height, {0, 2, 5, 1, 1, 7, 0, 1})) << bmp.getError();
    Bytes expected(size_t(width) * height, 0);
    expected[size_t(height - 2) * width + 5] = 7;
    EXPECT_EQ(pixels(), expected);
}

// A stream of every kind of code in random order, long enough that the reader, which reads
// it in pieces, sees codes cut at many different places between its pieces.
Bytes mixedStream(size_t size)
{
    Bytes stream;
    uint32_t random = 2024;
    auto next = [&](uint32_t n) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % n;
    };
    while (stream.size() < size) {
        const uint32_t kind = next(20);
        if (kind < 10) { // short run
            stream.insert(stream.end(), {uint8_t(1 + next(16)), uint8_t(next(256))});
        } else if (kind < 13) { // long run
            stream.insert(stream.end(), {uint8_t(17 + next(239)), uint8_t(next(256))});
        } else if (kind < 17) { // literal pixels, with the pad byte when odd
            const uint8_t count = uint8_t(3 + next(253));
            stream.insert(stream.end(), {0, count});
            for (int i = 0; i < count + count % 2; ++i)
                stream.push_back(uint8_t(next(256)));
        } else if (kind < 19) {
            stream.insert(stream.end(), {0, 0}); // end of line
        } else {
            stream.insert(stream.end(), {0, 2, uint8_t(next(30)), uint8_t(next(2))}); // delta
        }
    }
    return stream;
}

TEST_F(BmpReadRunLength, LongStreamsReadInPiecesDecodeAsInOnePiece)
{
    const int width = 300, height = 8000; // more rows than the stream reaches
    const Bytes stream = mixedStream(1500000);
    // Whole, and cut off inside its last bytes, so that the final piece ends in a cut code.
    for (const size_t size : {stream.size(), stream.size() - 3}) {
        SCOPED_TRACE(size);
        const Bytes part(stream.begin(), stream.begin() + ptrdiff_t(size));
        Bytes expected(size_t(width) * height);
        ASSERT_TRUE(Image::Bmp::decodeRLE8Rows(part.data(), part.size(), expected.data(), width,
                                               height, true));
        ASSERT_TRUE(readRle(width, height, part)) << bmp.getError();
        EXPECT_TRUE(pixels() == expected);
    }
}

TEST_F(BmpReadRunLength, ClaimsUpTo64MiBAreDecoded)
{
    // 8192 x 8192 is exactly the limit (8192 x 8193 is refused: see the refusals table).
    ASSERT_TRUE(readRle(8192, 8192, {2, 6, 0, 1})) << bmp.getError();
    ASSERT_EQ(bmp.getDataSize(), 8192 * 8192);
    const unsigned char* bottomRow = bmp.getData() + size_t(8191) * 8192;
    EXPECT_EQ(Bytes(bottomRow, bottomRow + 3), (Bytes{6, 6, 0}));
    EXPECT_EQ(bmp.getData()[0], 0);
}

} // namespace
