// Tests of Image::Bmp's reader, its object semantics and its class-level routines, on BMP bytes
// built by hand (independently of the writer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <memory>
#include <sstream>

#include "Bmp.h"
#include "BmpFiles.h"

using bmptest::BmpHeader;
using bmptest::Bytes;
using bmptest::makeBmp;

namespace {

// Copies the reader's raw array into a vector, so that EXPECT_EQ compares contents and not
// addresses. `p` must point to at least `size` bytes.
Bytes bytesOf(const unsigned char* p, int size)
{
    return Bytes(p, p + size);
}

// Each test gets a fresh directory and one Bmp object. A test that reads several times does so
// into that same object and under the same file name, so state left over from an earlier read
// would show in the later checks.
class BmpRead : public ::testing::Test
{
protected:
    bmptest::ScratchDir dir;
    Image::Bmp bmp;

    bool readBytes(const Bytes& file)
    {
        const std::string path = dir.file("image.bmp");
        bmptest::writeFile(path, file);
        return bmp.read(path.c_str());
    }
    // `pixels` are the bytes as stored in the file: row padding included, and the bottom row first
    // when the height is positive.
    bool readBmp(const BmpHeader& header, const Bytes& pixels)
    {
        return readBytes(makeBmp(header, pixels));
    }
};

::testing::AssertionResult isEmpty(const Image::Bmp& bmp)
{
    // Both array pointers must be null as well. That tells an object holding no image from a
    // successfully read image of zero width or height, which has size 0 but non-null arrays.
    if (bmp.getWidth() || bmp.getHeight() || bmp.getBitCount() || bmp.getDataSize() ||
        bmp.getData() || bmp.getDataRGB())
        return ::testing::AssertionFailure()
               << "not empty: " << bmp.getWidth() << "x" << bmp.getHeight() << " "
               << bmp.getBitCount() << " bits, " << bmp.getDataSize() << " bytes";
    return ::testing::AssertionSuccess();
}

// 2 x 2, 24 bits: rows of 6 bytes plus 2 padding bytes. Every byte differs, so a lost padding
// step, a missing flip or a wrong channel swap all show.
const Bytes BOTTOM_ROW_24 = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
const Bytes TOP_ROW_24 = {11, 12, 13, 14, 15, 16, 0xEE, 0xEE};

TEST_F(BmpRead, TwoByTwo24BitGivesTopRowFirstInBothChannelOrders)
{
    // The sign of the height only tells the row order in the file. The rows are stored the other
    // way round for -2, so both files hold the same picture and must give the same results, the
    // height reported as 2 included.
    for (int32_t height : {2, -2}) {
        SCOPED_TRACE(height);
        BmpHeader header;
        header.width = 2;
        header.height = height;
        Bytes pixels = height > 0 ? BOTTOM_ROW_24 : TOP_ROW_24;
        const Bytes& second = height > 0 ? TOP_ROW_24 : BOTTOM_ROW_24;
        pixels.insert(pixels.end(), second.begin(), second.end());

        ASSERT_TRUE(readBmp(header, pixels)) << bmp.getError();
        EXPECT_EQ(bmp.getWidth(), 2);
        EXPECT_EQ(bmp.getHeight(), 2);
        EXPECT_EQ(bmp.getBitCount(), 24);
        // 2 x 2 pixels of 3 bytes; the 4 padding bytes of the file are not counted.
        EXPECT_EQ(bmp.getDataSize(), 12);
        EXPECT_EQ(bmp.getError(), "No error.");
        EXPECT_EQ(bytesOf(bmp.getData(), 12), (Bytes{11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(bytesOf(bmp.getDataRGB(), 12), (Bytes{13, 12, 11, 16, 15, 14, 3, 2, 1, 6, 5, 4}));
    }
}

TEST_F(BmpRead, EightBitOddWidthKeepsIndicesAndFlipsRows)
{
    // 3 x 3: one padding byte per row; three rows so that the middle row must stay put.
    BmpHeader header;
    header.width = 3;
    header.height = 3;
    header.bitCount = 8;
    ASSERT_TRUE(readBmp(header, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0})) << bmp.getError();
    // The stored rows 1 2 3, 4 5 6 and 7 8 9 in reverse order, without the zeros. An index has no
    // red or blue byte to exchange, so both arrays are the same.
    const Bytes expected = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    EXPECT_EQ(bytesOf(bmp.getData(), 9), expected);
    EXPECT_EQ(bytesOf(bmp.getDataRGB(), 9), expected);
}

TEST_F(BmpRead, ThirtyTwoBitKeepsAlphaInPlace)
{
    BmpHeader header;
    header.width = 1;
    header.height = 2;
    header.bitCount = 32;
    // Rows of 4 bytes need no padding. In the RGB array only bytes 0 and 2 of a pixel change
    // places: 5 6 7 8 becomes 7 6 5 8, with the alpha 8 still last.
    ASSERT_TRUE(readBmp(header, {1, 2, 3, 4, 5, 6, 7, 8})) << bmp.getError();
    EXPECT_EQ(bytesOf(bmp.getData(), 8), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
    EXPECT_EQ(bytesOf(bmp.getDataRGB(), 8), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
}

TEST_F(BmpRead, SixteenBitPixelsStayAsStoredAndFlipAsPairs)
{
    // 3 x 2: rows of 6 bytes plus 2 padding bytes.
    BmpHeader header;
    header.width = 3;
    header.height = 2;
    header.bitCount = 16;
    ASSERT_TRUE(readBmp(header, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
    // The rows change places, but the two bytes of a pixel keep their order: 7 8 stays 7 8. The
    // channels share those bytes, so a byte swap would spoil them, and the RGB array equals the
    // plain one.
    const Bytes expected = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(bytesOf(bmp.getData(), 12), expected);
    EXPECT_EQ(bytesOf(bmp.getDataRGB(), 12), expected);
}

// What the reader must give for stored rows: padding dropped, top row first, and for 24 and
// 32 bits bytes 0 and 2 of every pixel exchanged in the second array.
struct Expected
{
    Bytes data, rgb;
};

// A plain row-by-row model to check the reader against. `stored` must hold a whole padded row for
// every line of the image, and `bitCount` must be a multiple of 8.
Expected modelRead(const Bytes& stored, int width, int height, int bitCount)
{
    const int bytesPerPixel = bitCount / 8;
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    // Rounds the row up to a multiple of 4: 5 pixels of 24 bits are 15 bytes, and (15 + 3) / 4 * 4
    // gives 16.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    const int rows = std::abs(height);
    Expected e;
    for (int y = 0; y < rows; ++y) {
        // With height 3, output rows 0, 1, 2 come from file rows 2, 1, 0; with height -3 they come
        // in file order.
        const int fileRow = height > 0 ? rows - 1 - y : y;
        const auto row = stored.begin() + ptrdiff_t(size_t(fileRow) * stride);
        // Only rowBytes are copied although the rows lie a stride apart, which is what drops the
        // padding.
        e.data.insert(e.data.end(), row, row + ptrdiff_t(rowBytes));
    }
    e.rgb = e.data;
    // For 8 and 16 bits the second array stays a plain copy. The data is a whole number of pixels,
    // so i + 2 stays inside it.
    if (bitCount == 24 || bitCount == 32)
        for (size_t i = 0; i < e.rgb.size(); i += size_t(bytesPerPixel))
            std::swap(e.rgb[i], e.rgb[i + 2]);
    return e;
}

TEST_F(BmpRead, RowsOfEveryWidthComeOutUnpaddedTopFirstInBothOrders)
{
    struct Case
    {
        int width, height, bitCount;
    };
    // Widths around the reader's two-pixel steps (odd and even pixel counts, rows shorter
    // than one step), both row orders, rows spread over several read chunks, and an image
    // large enough for the huge-page block.
    for (const Case& c : std::vector<Case>{{1, 3, 24},
                                           {2, -3, 24},
                                           {3, 2, 24},
                                           {5, 3, 24},
                                           {6, -2, 24},
                                           {1, 2, 32},
                                           {3, 3, 32},
                                           {4, -2, 32},
                                           {7, 3, 16},
                                           {5, -3, 8},
                                           {3001, 97, 24},
                                           {1024, -600, 32}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.bitCount));
        const size_t stride = (size_t(c.width) * size_t(c.bitCount / 8) + 3) / 4 * 4;
        Bytes stored(stride * size_t(std::abs(c.height)));
        // The i / 251 term keeps the pattern from repeating every 256 bytes. Without it, all the
        // 4096-byte rows of the 1024-pixel-wide image would be equal and a wrong row order would
        // pass unseen.
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = uint8_t(i * 13 + i / 251); // no two neighbours alike, padding included
        BmpHeader header;
        header.width = c.width;
        header.height = c.height;
        header.bitCount = int16_t(c.bitCount);
        ASSERT_TRUE(readBmp(header, stored)) << bmp.getError();
        const Expected expected = modelRead(stored, c.width, c.height, c.bitCount);
        // The comparisons below read getDataSize() bytes from the arrays, so a wrong size has to
        // end the test first.
        ASSERT_EQ(size_t(bmp.getDataSize()), expected.data.size());
        EXPECT_TRUE(bytesOf(bmp.getData(), bmp.getDataSize()) == expected.data);
        EXPECT_TRUE(bytesOf(bmp.getDataRGB(), bmp.getDataSize()) == expected.rgb);
    }
}

TEST_F(BmpRead, BitFieldsWithByteMasksReadLikeUncompressed)
{
    BmpHeader header;
    header.width = 1;
    header.height = 1;
    header.bitCount = 32;
    header.compression = 3;
    // In little-endian order these masks put blue in byte 0, green in 1, red in 2 and alpha in 3,
    // the same layout as an uncompressed 32-bit pixel. So 1 2 3 4 must give 3 2 1 4 here too.
    header.masks[0] = 0x00FF0000;
    header.masks[1] = 0x0000FF00;
    header.masks[2] = 0x000000FF;
    header.masks[3] = 0xFF000000;
    ASSERT_TRUE(readBmp(header, {1, 2, 3, 4})) << bmp.getError();
    EXPECT_EQ(bytesOf(bmp.getDataRGB(), 4), (Bytes{3, 2, 1, 4}));
}

TEST_F(BmpRead, ZeroWidthOrHeightSucceedsWithNoPixels)
{
    // INT32_MIN + 1 is the lowest height whose magnitude, INT32_MAX, still fits an int. With width
    // 0 it needs no pixel bytes, so even this height must be accepted.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, INT32_MIN + 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        BmpHeader header;
        header.width = w;
        header.height = h;
        ASSERT_TRUE(readBmp(header, {})) << bmp.getError();
        EXPECT_EQ(bmp.getDataSize(), 0);
        EXPECT_NE(bmp.getData(), nullptr);
        EXPECT_NE(bmp.getDataRGB(), nullptr);
    }
}

TEST_F(BmpRead, TinyFilesShorterThanTheMaskBytesAreRead)
{
    // A 1 x 1 24-bit file is 58 bytes: the masks at 54 to 69 are not all there, and without
    // bit fields they are not needed.
    BmpHeader header;
    // The pixels follow the 14-byte file header and the 40-byte info header directly.
    header.offset = 54;
    ASSERT_TRUE(readBmp(header, {1, 2, 3, 0})) << bmp.getError();
    EXPECT_EQ(bytesOf(bmp.getDataRGB(), 3), (Bytes{3, 2, 1}));
}

TEST_F(BmpRead, LastRowMayLackItsPadding)
{
    BmpHeader header;
    header.width = 1;
    header.height = 2;
    // Two padded rows would be 8 bytes and only 7 are there, but no pixel byte is missing. One
    // byte less is refused as cut short; see twoRows in refusals().
    ASSERT_TRUE(readBmp(header, {1, 2, 3, 0, 4, 5, 6})) << bmp.getError();
    EXPECT_EQ(bytesOf(bmp.getData(), 6), (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST_F(BmpRead, RunLengthImageDecodesAndFlips)
{
    // 4 x 2, bottom-up: a run for the bottom row, an absolute run with its pad byte and a
    // run for the top row.
    BmpHeader header;
    header.width = 4;
    header.height = 2;
    header.bitCount = 8;
    header.compression = 1;
    // 4 9 gives four nines and 0 0 ends the row; 0 3 takes 1 2 3 literally and skips the pad byte
    // 0; 1 4 gives one four; 0 0 ends the row and 0 1 the image. The decoded 9 9 9 9 1 2 3 4 is
    // then flipped.
    ASSERT_TRUE(readBmp(header, {4, 9, 0, 0, 0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 1}))
        << bmp.getError();
    EXPECT_EQ(bytesOf(bmp.getData(), 8), (Bytes{1, 2, 3, 4, 9, 9, 9, 9}));
}

TEST_F(BmpRead, RunLengthStreamEndingEarlyLeavesIndexZero)
{
    BmpHeader header;
    header.width = 4;
    header.height = -2; // top-down: the decoded bytes come out as they are
    header.bitCount = 8;
    header.compression = 1;
    // 3 7 writes three sevens and 0 1 ends the image, so the other five of the eight pixels must
    // read as 0 and not as uninitialised memory.
    ASSERT_TRUE(readBmp(header, {3, 7, 0, 1})) << bmp.getError();
    EXPECT_EQ(bytesOf(bmp.getData(), 8), (Bytes{7, 7, 7, 0, 0, 0, 0, 0}));
}

// A file the reader must refuse. `what` names the case in a failure's trace, and `message` must
// equal getError() to the letter.
struct Refusal
{
    const char* what;
    Bytes file;
    const char* message;
};

// Changes a default header, which describes a 1 x 1 image of 24 bits. The parameter is a plain
// function pointer, so only lambdas without captures can be passed.
BmpHeader with(void (*change)(BmpHeader&))
{
    BmpHeader header;
    change(header);
    return header;
}

// Works on a copy, so the caller's file stays as it was. The bytes overwrite existing ones and
// never extend the file: `at` plus their number must not pass its end.
Bytes patched(Bytes file, size_t at, std::initializer_list<uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    return file;
}

// `size` must not exceed the file's size, as resize would then append zeros instead of cutting.
Bytes truncated(Bytes file, size_t size)
{
    file.resize(size);
    return file;
}

// One 24-bit pixel and its padding byte. The four bytes also make one whole row for a 1-pixel
// image of 8 bits.
const Bytes ONE_PIXEL = {1, 2, 3, 0};

// The message tells which of the reader's checks fired, so a case also fixes the order of the
// checks: a file that trips an earlier check than the one named fails its test.
std::vector<Refusal> refusals()
{
    // The patches below write to fixed places of the BMP header: 0 and 1 hold the letters BM, 10
    // the pixel offset, 30 the compression and 46 the number of colours, the numbers with their
    // low byte first.
    const Bytes good = makeBmp(BmpHeader{}, ONE_PIXEL);
    auto bits = [](int16_t n) {
        BmpHeader s;
        s.bitCount = n;
        return s;
    };
    auto rle = [](int w, int h) {
        BmpHeader s;
        s.width = w;
        s.height = h;
        s.bitCount = 8;
        s.compression = 1;
        return s;
    };
    // 0x1FF has nine bits set, one more than fits a byte.
    BmpHeader nineBitMask = with([](BmpHeader& s) {
        s.compression = 3;
        s.masks[1] = 0x1FF;
    });
    // Cut to 66 bytes below, the file keeps three whole masks, at 54 to 65, and nothing of the
    // fourth.
    BmpHeader bitFields = with([](BmpHeader& s) { s.compression = 3; });
    // 65536 x 65536 bytes is 2^32, which would wrap to 0 in 32-bit arithmetic and make the 30
    // bytes given look like enough.
    BmpHeader huge = with([](BmpHeader& s) {
        s.width = 65536;
        s.height = 65536;
        s.bitCount = 8;
    });
    // For run-length data a short file proves nothing about the decoded size, so the claim must be
    // refused by the dimensions alone.
    BmpHeader hugeRle = rle(65536, 65536);
    BmpHeader negativeWidth = with([](BmpHeader& s) { s.width = -1; });
    BmpHeader rle24 = with([](BmpHeader& s) { s.compression = 1; });
    // Two rows of 4 bytes need at least 7, as the last padding byte may be absent. The case gives
    // 6, one too few.
    BmpHeader twoRows = with([](BmpHeader& s) { s.height = 2; });
    // INT32_MIN has no positive counterpart in an int, and the product of 2^31 - 1, 2^31 and 4
    // bytes lies beyond the signed 64-bit range.
    BmpHeader overflowing = with([](BmpHeader& s) {
        s.width = INT32_MAX;
        s.height = INT32_MIN;
        s.bitCount = 32;
    });

    // The last entry is just over its limit: 8192 x 8192 bytes are exactly 64 MiB, and the 8193rd
    // row goes past it.
    return {
        {"B then not M", patched(good, 1, {'X'}), "Magic ID is invalid."},
        {"not B then M", patched(good, 0, {'X'}), "Magic ID is invalid."},
        {"empty file", {}, "Magic ID is invalid."},
        {"1 bit", makeBmp(bits(1), ONE_PIXEL), "Unsupported format."},
        {"4 bits", makeBmp(bits(4), ONE_PIXEL), "Unsupported format."},
        {"negative bit count", makeBmp(bits(-24), ONE_PIXEL), "Unsupported format."},
        {"compression 2", patched(good, 30, {2}), "Unsupported compression mode."},
        {"compression 4", patched(good, 30, {4}), "Unsupported compression mode."},
        {"nine-bit mask", makeBmp(nineBitMask, ONE_PIXEL), "Unsupported BI_BITFILEDS mode."},
        // Cases with the reader's own messages.
        {"ends inside the header", truncated(good, 53), "The file ends inside the BMP header."},
        {"ends inside the masks", truncated(makeBmp(bitFields, {}), 66),
         "The file ends inside the bit-field masks."},
        {"12 bits", makeBmp(bits(12), ONE_PIXEL),
         "Unsupported bit count (8, 16, 24 and 32 bits per pixel are read)."},
        {"64 bits", makeBmp(bits(64), Bytes(8)),
         "Unsupported bit count (8, 16, 24 and 32 bits per pixel are read)."},
        {"run-length 24 bits", makeBmp(rle24, {0, 1}),
         "Run-length encoding is read for 8-bit images only."},
        {"negative width", makeBmp(negativeWidth, ONE_PIXEL), "Negative width is invalid."},
        {"offset past the end", patched(good, 10, {0xFF, 0xFF}),
         "The pixel array offset lies beyond the end of the file."},
        // Five colours end the table at 74, after the pixel offset of 70.
        {"pixels inside the colour table", patched(makeBmp(bits(8), ONE_PIXEL), 46, {5}),
         "The pixel array offset lies inside the colour table."},
        {"pixels cut short", makeBmp(twoRows, {1, 2, 3, 0, 4, 5}),
         "The pixel array is shorter than the image needs."},
        {"huge claim, tiny file", makeBmp(huge, Bytes(30)), "The image is too large."},
        {"huge run-length claim", makeBmp(hugeRle, Bytes(30)), "The image is too large."},
        {"sizes overflowing 64 bits", makeBmp(overflowing, Bytes(30)), "The image is too large."},
        // Run-length files of a few bytes may claim at most 64 MiB.
        {"run-length claim over 64 MiB", makeBmp(rle(8192, 8193), {0, 1}),
         "The image is too large."},
    };
}

TEST_F(BmpRead, RefusedFilesLeaveAnEmptyObjectAndSayWhy)
{
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.what);
        // Start from a loaded image, so that a refusal must also release it.
        ASSERT_TRUE(readBmp(BmpHeader{}, ONE_PIXEL));
        EXPECT_FALSE(readBytes(r.file));
        EXPECT_EQ(bmp.getError(), r.message);
        EXPECT_TRUE(isEmpty(bmp));
    }
}

TEST_F(BmpRead, PixelsRightAfterTheColourTableAreRead)
{
    // Four colours end the table exactly at the pixel offset of 70.
    BmpHeader header;
    header.bitCount = 8;
    // Four entries of 4 bytes starting at 54 end at 70. With five, the same layout is refused in
    // refusals().
    ASSERT_TRUE(readBytes(patched(makeBmp(header, {9, 0, 0, 0}), 46, {4}))) << bmp.getError();
    EXPECT_EQ(bmp.getData()[0], 9);
}

TEST_F(BmpRead, NullNameAndMissingFileAreRefused)
{
    // A null name is reported as an error of its own, and the failed open after it must replace
    // that message.
    EXPECT_FALSE(bmp.read(nullptr));
    EXPECT_EQ(bmp.getError(), "File name is not defined (NULL pointer).");
    EXPECT_FALSE(bmp.read(dir.file("missing.bmp").c_str()));
    EXPECT_EQ(bmp.getError(), "Failed to open a BMP file to read.");
    EXPECT_TRUE(isEmpty(bmp));
}

TEST_F(BmpRead, OnlyRegularFilesAreOpened)
{
    // A named pipe with no writer would block the open for ever.
    const std::string pipe = dir.file("pipe.bmp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The second path has an empty file name and must be refused with the same message as the
    // pipe.
    for (const std::string& path : {pipe, dir.file("")}) {
        EXPECT_FALSE(bmp.read(path.c_str())) << path;
        EXPECT_EQ(bmp.getError(), "Not a regular file.");
    }
}

TEST_F(BmpRead, SecondReadReplacesTheFirstImage)
{
    ASSERT_TRUE(readBmp(BmpHeader{}, ONE_PIXEL));
    BmpHeader header;
    // Width and bit count both differ from the first image, so fields or arrays kept from it would
    // show.
    header.width = 2;
    header.bitCount = 8;
    ASSERT_TRUE(readBmp(header, {7, 8, 0, 0}));
    EXPECT_EQ(bmp.getBitCount(), 8);
    EXPECT_EQ(bytesOf(bmp.getData(), 2), (Bytes{7, 8}));
    bmp.init();
    EXPECT_TRUE(isEmpty(bmp));
    EXPECT_EQ(bmp.getError(), "No error.");
}

TEST_F(BmpRead, CopiesOwnTheirPixels)
{
    ASSERT_TRUE(readBmp(BmpHeader{}, ONE_PIXEL));
    // Held on the heap so that it can be destroyed before the copies are read. One copy comes from
    // the constructor and one from assignment, so both ways of copying are covered.
    auto source = std::make_unique<Image::Bmp>(bmp);
    Image::Bmp copy(*source);
    Image::Bmp assigned;
    assigned = *source;
    const Image::Bmp& alias = assigned;
    assigned = alias; // self-assignment changes nothing
    source.reset();   // the copies must not share the source's arrays
    for (const Image::Bmp* c : {&copy, &assigned}) {
        EXPECT_EQ(c->getWidth(), 1);
        EXPECT_EQ(c->getDataSize(), 3);
        EXPECT_EQ(bytesOf(c->getData(), 3), (Bytes{1, 2, 3}));
        EXPECT_EQ(bytesOf(c->getDataRGB(), 3), (Bytes{3, 2, 1}));
        // `bmp` is the object the source was copied from and is still alive, so equal pointers
        // would mean a shared array.
        EXPECT_NE(c->getData(), bmp.getData());
    }
    assigned = Image::Bmp(); // releases the old arrays (the leak checker watches)
    EXPECT_TRUE(isEmpty(assigned));
}

TEST(BmpPrintSelf, PrintsTheDescription)
{
    Image::Bmp bmp;
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    bmp.printSelf();
    // Restored before the check, so that later output reaches the console again and std::cout is
    // not left with the buffer of a destroyed stream.
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "===== Bmp =====\nWidth: 0 pixels\nHeight: 0 pixels\n"
                              "Bit Count: 0 bits\nData Size: 0 bytes\n\n");
}

TEST(BmpDecodeRLE8, DecodesRunsAbsoluteRunsAndSkipsDeltas)
{
    // 3 7 writes 7 7 7; 0 2 is a delta whose two offset bytes 5 5 are passed over without output;
    // 0 3 copies a b c and skips a pad byte; 0 0 ends the row and 0 1 the image. That makes six
    // bytes, so the seventh checked below must still be 0.
    const unsigned char encoded[] = {3, 7, 0, 2, 5, 5, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 1};
    unsigned char out[8] = {};
    // This form is given no lengths: the stream has to carry its end mark 0 1, and the output must
    // have room for everything decoded.
    EXPECT_TRUE(Image::Bmp::decodeRLE8(encoded, out));
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{7, 7, 7, 'a', 'b', 'c', 0}));

    // Exactly the six bytes the stream decodes to: a full output is still a success.
    unsigned char bounded[6] = {};
    EXPECT_TRUE(Image::Bmp::decodeRLE8(encoded, sizeof encoded, bounded, sizeof bounded));
    EXPECT_EQ(Bytes(bounded, bounded + 6), (Bytes{7, 7, 7, 'a', 'b', 'c'}));
}

TEST(BmpDecodeRLE8, BoundedFormStopsAtEitherEnd)
{
    const unsigned char encoded[] = {3, 7, 0, 1};
    // The stream decodes to three bytes. With room for 2 the run does not fit, and with 3 input
    // bytes the end mark loses its second byte; both must return false.
    unsigned char out[3] = {};
    EXPECT_FALSE(Image::Bmp::decodeRLE8(encoded, sizeof encoded, out, 2)); // output too small
    EXPECT_FALSE(Image::Bmp::decodeRLE8(encoded, 3, out, 3));              // EOB cut off
    EXPECT_FALSE(Image::Bmp::decodeRLE8(nullptr, 4, out, 3));
    EXPECT_FALSE(Image::Bmp::decodeRLE8(encoded, nullptr));
}

TEST(BmpRoutines, OrderBitMasks)
{
    struct Case
    {
        uint32_t r, g, b, a;
        const char* letters;
    };
    // The letters come in order of falling mask value, and equal masks keep the order R, G, B, A.
    // So 1, 2, 3, 4 gives ABGR, and four zeros give RGBA.
    for (const Case& c : std::vector<Case>{
             {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, "ARGB"},
             {0x00FF0000, 0x0000FF00, 0x000000FF, 0, "RGBA"},
             {0x000000FF, 0x0000FF00, 0x00FF0000, 0, "BGRA"},
             {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, "RGBA"},
             {0, 0, 0, 0, "RGBA"},
             {1, 2, 3, 4, "ABGR"},
         }) {
        EXPECT_EQ(Image::Bmp::orderBitMasks(c.r, c.g, c.b, c.a), c.letters)
            << std::hex << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

TEST(BmpRoutines, GetColorCount)
{
    const unsigned char bytes[] = {1, 1, 2, 255};
    // Counts distinct values, not bytes: 1, 2 and 255 make three. Zero length or a null pointer
    // counts as none.
    EXPECT_EQ(Image::Bmp::getColorCount(bytes, 4), 3);
    EXPECT_EQ(Image::Bmp::getColorCount(bytes, 0), 0);
    EXPECT_EQ(Image::Bmp::getColorCount(nullptr, 4), 0);
    // 512 bytes run through all 256 values twice, so the result must stop at 256, a number that no
    // longer fits a byte.
    std::vector<unsigned char> all(512);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint8_t(i);
    EXPECT_EQ(Image::Bmp::getColorCount(all.data(), int(all.size())), 256);
}

TEST(BmpRoutines, GrayScalePaletteWrapsAt256)
{
    // Room for 258 entries of 4 bytes, two more than there are grey levels, so entry 257 must hold
    // 257 - 256 = 1. The 0xAA filling shows any byte left unwritten, the fourth of an entry
    // included, which must become 0.
    std::vector<unsigned char> palette(4 * 258, 0xAA);
    Image::Bmp::buildGrayScalePalette(palette.data(), int(palette.size()));
    EXPECT_EQ(Bytes(palette.begin() + 4, palette.begin() + 8), (Bytes{1, 1, 1, 0}));
    EXPECT_EQ(Bytes(palette.begin() + 4 * 255, palette.begin() + 4 * 256),
              (Bytes{255, 255, 255, 0}));
    EXPECT_EQ(Bytes(palette.begin() + 4 * 257, palette.end()), (Bytes{1, 1, 1, 0}));
}

TEST(BmpRoutines, FlipImageReversesRowsAndKeepsTheMiddle)
{
    unsigned char rows[] = {1, 2, 3, 4, 5, 6}; // 1 pixel of 2 channels, 3 rows
    // Width 1 times 2 channels makes rows of 2 bytes: 1 2 and 5 6 change places and 3 4 stays.
    Image::Bmp::flipImage(rows, 1, 3, 2);
    EXPECT_EQ(Bytes(rows, rows + 6), (Bytes{5, 6, 3, 4, 1, 2}));
    Image::Bmp::flipImage(rows, 1, 1, 2); // a single row stays
    Image::Bmp::flipImage(nullptr, 1, 3, 2);
    EXPECT_EQ(Bytes(rows, rows + 6), (Bytes{5, 6, 3, 4, 1, 2}));
}

TEST(BmpRoutines, SwapRedBlueOnlyForWholeColourPixels)
{
    unsigned char rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image::Bmp::swapRedBlue(rgba, 8, 4);
    EXPECT_EQ(Bytes(rgba, rgba + 8), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    // These three calls must change nothing: 8 bytes are not whole pixels of 3, pixels of 2
    // channels have no byte 2 to swap, and a size of 0 holds no pixel.
    Image::Bmp::swapRedBlue(rgba, 8, 3); // not a multiple of 3
    Image::Bmp::swapRedBlue(rgba, 8, 2); // fewer than 3 channels
    Image::Bmp::swapRedBlue(rgba, 0, 4);
    EXPECT_EQ(Bytes(rgba, rgba + 8), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

} // namespace
