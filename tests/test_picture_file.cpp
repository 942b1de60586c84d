// The picture reader: formats told by their bytes, PNG conversions and corrupt files, JPEG of
// every kind and cut short, and the size limits checked before pixel memory is taken.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "PngFile.h"

using bmptest::Bytes;
using picture::PictureFile;
using picture::PictureFormat;
using picture::PictureStatus;

namespace {

PictureFile readFace(const std::string& path)
{
    return picture::readImage(path, picture::FACE_LIMITS);
}

// A PNG of any bit depth and colour type written by libpng from packed rows, for the kinds our
// own writer never makes.
struct PngFixture
{
    int width, height, depth, colourType;
    Bytes rows; // packed as stored, rows top first
    std::vector<png_color> palette = {};
    Bytes paletteAlpha = {}; // tRNS of a palette file
    int greyKey = -1;        // tRNS of a grey file
    bool interlaced = false;
};

void writeFixture(const std::string& path, const PngFixture& f)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.depth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
    if (!f.paletteAlpha.empty())
        png_set_tRNS(png, info, f.paletteAlpha.data(), int(f.paletteAlpha.size()), nullptr);
    png_color_16 key{};
    key.gray = png_uint_16(f.greyKey);
    if (f.greyKey >= 0)
        png_set_tRNS(png, info, nullptr, 0, &key);
    std::vector<png_bytep> rows;
    const size_t rowBytes = f.rows.size() / size_t(f.height);
    for (int y = 0; y < f.height; ++y)
        rows.push_back(const_cast<png_bytep>(f.rows.data() + size_t(y) * rowBytes));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(PictureFormats, TheBytesSayTheFormatAndTheNameOnlyEarnsANote)
{
    bmptest::ScratchDir scratch;
    const Bytes rgb = {250, 0, 0, 0, 0, 250}; // 2 x 1, red then blue
    std::string error;
    ASSERT_TRUE(writePngFile(scratch.file("png.jpg"), 2, 1, 3, rgb.data(), error)) << error;
    ASSERT_TRUE(writePngFile(scratch.file("upper.PNG"), 2, 1, 3, rgb.data(), error)) << error;

    const PictureFile misnamed = readFace(scratch.file("png.jpg"));
    ASSERT_EQ(misnamed.status, PictureStatus::Read) << misnamed.error;
    EXPECT_EQ(misnamed.format, PictureFormat::Png);
    EXPECT_EQ(misnamed.pixels, rgb);
    EXPECT_EQ(misnamed.note,
              scratch.file("png.jpg") + " is a PNG file despite its name; read as PNG");
    const PictureFile named = readFace(scratch.file("upper.PNG"));
    EXPECT_EQ(named.status, PictureStatus::Read);
    EXPECT_EQ(named.note, "");

    const std::string must = "; faces must be PNG, JPEG or BMP";
    const struct
    {
        const char* name;
        std::string bytes;
        std::string error; // after the path
    } refused[] = {
        {"ny.png", "GIF89a\x02\x00\x01\x00\x80\x00\x00", " is a GIF image" + must},
        {"layers.png", std::string("8BPS\x00\x01", 6), " is a PSD image" + must},
        {"sky.hdr.jpg", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", " is an HDR image" + must},
        {"text.bmp", "hello, world", " is not a PNG, JPEG or BMP file" + must},
        {"b.bmp", "B", " is not a PNG, JPEG or BMP file" + must}, // shorter than a signature
        {"empty.png", "", " is empty"},
    };
    for (const auto& c : refused) {
        const std::string path = scratch.file(c.name);
        bmptest::writeFile(path, Bytes(c.bytes.begin(), c.bytes.end()));
        const PictureFile file = readFace(path);
        EXPECT_EQ(file.status, PictureStatus::Unreadable) << c.name;
        EXPECT_EQ(file.error, path + c.error);
        EXPECT_TRUE(file.pixels.empty()) << c.name;
    }
    std::filesystem::create_directory(scratch.file("folder.png"));
    EXPECT_EQ(readFace(scratch.file("folder.png")).error,
              scratch.file("folder.png") + " is a folder, not a picture");
    const std::string missing = scratch.file("missing.png");
    EXPECT_EQ(readFace(missing).error, "cannot read " + missing + ": No such file or directory");
}

// Each conversion on a few pixels whose expected values are written out.
TEST(PictureFormats, PngKindsBecomeEightBitGreyRgbAndAlpha)
{
    const std::vector<png_color> palette = {{10, 20, 30}, {200, 0, 0}, {0, 0, 200}, {1, 2, 3}};
    const struct
    {
        const char* name;
        PngFixture fixture;
        int channels;
        Bytes expected;
    } cases[] = {
        // 2-bit indices 0 1 2 / 3 2 1, packed four to a byte; tRNS for the first two entries
        {"palette with tRNS",
         {3, 2, 2, PNG_COLOR_TYPE_PALETTE, {0x18, 0xE4}, palette, {0, 128}},
         4,
         {10, 20, 30, 0,   200, 0, 0,   128, 0,   0, 200, 255, //
          1,  2,  3,  255, 0,   0, 200, 255, 200, 0, 0,   128}},
        // 16-bit grey keeps the high byte
        {"16-bit grey", {2, 1, 16, PNG_COLOR_TYPE_GRAY, {0x12, 0x34, 0xFF, 0x01}}, 1, {0x12, 0xFF}},
        {"16-bit RGB",
         {1, 2, 16, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6, 250, 9, 8, 7, 6, 5}},
         3,
         {1, 3, 5, 250, 8, 6}},
        // grey 7 is the transparent key
        {"grey with tRNS",
         {3, 1, 8, PNG_COLOR_TYPE_GRAY, {7, 8, 200}, {}, {}, 7},
         2,
         {7, 0, 8, 255, 200, 255}},
        // 1-bit grey, Adam7: the seven passes each hold part of a 3 x 3 checkerboard
        {"interlaced 1-bit grey",
         {3, 3, 1, PNG_COLOR_TYPE_GRAY, {0xA0, 0x40, 0xA0}, {}, {}, -1, true},
         1,
         {255, 0, 255, 0, 255, 0, 255, 0, 255}},
        // 4-bit grey 0, 5 and 15 scaled to 0-255
        {"4-bit grey", {3, 1, 4, PNG_COLOR_TYPE_GRAY, {0x05, 0xF0}}, 1, {0, 85, 255}},
    };
    bmptest::ScratchDir scratch;
    for (const auto& c : cases) {
        const std::string path = scratch.file("fixture.png");
        writeFixture(path, c.fixture);
        const PictureFile file = readFace(path);
        ASSERT_EQ(file.status, PictureStatus::Read) << c.name << ": " << file.error;
        EXPECT_EQ(file.width, c.fixture.width) << c.name;
        EXPECT_EQ(file.height, c.fixture.height) << c.name;
        EXPECT_EQ(file.channels, c.channels) << c.name;
        EXPECT_EQ(file.pixels, c.expected) << c.name;
    }
}

// The offset of a chunk's data in a PNG.
size_t chunkData(const Bytes& png, const char* kind)
{
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 |
                              size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(kind, kind + 4, png.begin() + long(at) + 4))
            return at + 8;
        at += 12 + length;
    }
    return 0;
}

TEST(PictureFormats, CorruptAndCutPngsAreRefusedWithLibpngsMessage)
{
    bmptest::ScratchDir scratch;
    Bytes noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 % 251); // incompressible enough for a long IDAT
    std::string error;
    ASSERT_TRUE(writePngFile(scratch.file("sound.png"), 64, 64, 3, noise.data(), error));
    const Bytes sound = bmptest::readFile(scratch.file("sound.png"));
    const size_t idat = chunkData(sound, "IDAT");
    ASSERT_GT(idat, 0u);

    const uint32_t length = uint32_t(sound[idat - 8]) << 24 | uint32_t(sound[idat - 7]) << 16 |
                            uint32_t(sound[idat - 6]) << 8 | sound[idat - 5];
    Bytes crc = sound; // the data whole, its CRC wrong
    crc[idat + length] ^= 0x55;
    Bytes zlibHeader = sound; // a zlib header libpng cannot take, with a CRC to match
    zlibHeader[idat] = 0x79;
    const uLong fixed = crc32(crc32(0, &zlibHeader[idat - 4], 4), &zlibHeader[idat], length);
    for (int i = 0; i < 4; ++i)
        zlibHeader[idat + length + size_t(i)] = uint8_t(fixed >> (24 - 8 * i));
    const Bytes cut(sound.begin(), sound.begin() + long(idat + length / 2));

    const struct
    {
        const char* name;
        const Bytes& bytes;
        const char* message;
    } cases[] = {{"crc.png", crc, "CRC error"},
                 {"zlib.png", zlibHeader, "incorrect header check"},
                 {"cut.png", cut, "the file ends early"}};
    for (const auto& c : cases) {
        bmptest::writeFile(scratch.file(c.name), c.bytes);
        const PictureFile file = readFace(scratch.file(c.name));
        EXPECT_EQ(file.status, PictureStatus::Unreadable) << c.name;
        EXPECT_NE(file.error.find(c.message), std::string::npos) << c.name << ": " << file.error;
        EXPECT_TRUE(file.pixels.empty()) << c.name;
    }
}

// 16 x 16, top half red and bottom half blue: a flip or swapped channels shows, and the halves
// are whole 8 x 8 blocks, so that lossy coding keeps each colour close.
constexpr int JPEG_SIZE = 16;
Bytes halves(const Bytes& top, const Bytes& bottom)
{
    Bytes pixels;
    for (int y = 0; y < JPEG_SIZE; ++y)
        for (int x = 0; x < JPEG_SIZE; ++x)
            pixels.insert(pixels.end(), (y < 8 ? top : bottom).begin(),
                          (y < 8 ? top : bottom).end());
    return pixels;
}

void expectNear(const PictureFile& file, size_t pixel, const Bytes& want, const char* name)
{
    for (size_t c = 0; c < want.size(); ++c)
        EXPECT_NEAR(file.pixels[pixel * want.size() + c], want[c], 6)
            << name << " pixel " << pixel << " channel " << c;
}

TEST(PictureFormats, JpegOfEveryKindGivesItsColours)
{
    using picturetest::JpegKind;
    const Bytes red = {200, 30, 40}, blue = {30, 40, 200};
    const struct
    {
        const char* name;
        int channelsWritten;
        Bytes top, bottom; // as written (CMYK as ink)
        JpegKind kind;
        Bytes topRead, bottomRead;
    } cases[] = {
        {"baseline", 3, red, blue, JpegKind::Baseline, red, blue},
        {"progressive", 3, red, blue, JpegKind::Progressive, red, blue},
        {"arithmetic", 3, red, blue, JpegKind::Arithmetic, red, blue},
        {"grey", 1, {60}, {190}, JpegKind::Baseline, {60}, {190}},
        // magenta and yellow ink make red; cyan and a quarter of black a dark cyan
        {"CMYK",
         4,
         {0, 255, 255, 0},
         {255, 0, 0, 64},
         JpegKind::Baseline,
         {255, 0, 0},
         {0, 191, 191}},
        {"YCCK", 4, {0, 255, 255, 0}, {255, 0, 0, 64}, JpegKind::Ycck, {255, 0, 0}, {0, 191, 191}},
    };
    bmptest::ScratchDir scratch;
    for (const auto& c : cases) {
        const std::string path = scratch.file("picture.jpg");
        const Bytes pixels = halves(c.top, c.bottom);
        ASSERT_TRUE(picturetest::writeJpegFile(path, JPEG_SIZE, JPEG_SIZE, c.channelsWritten,
                                               pixels.data(), 95, c.kind));
        const PictureFile file = readFace(path);
        ASSERT_EQ(file.status, PictureStatus::Read) << c.name << ": " << file.error;
        EXPECT_EQ(file.format, PictureFormat::Jpeg);
        EXPECT_EQ(file.channels, int(c.topRead.size())) << c.name;
        ASSERT_EQ(file.pixels.size(), size_t(JPEG_SIZE * JPEG_SIZE) * c.topRead.size());
        expectNear(file, 3 * JPEG_SIZE + 5, c.topRead, c.name);
        expectNear(file, 12 * JPEG_SIZE + 9, c.bottomRead, c.name);
    }
}

TEST(PictureFormats, AJpegCutShortIsRefusedNotFilledWithGrey)
{
    using picturetest::JpegKind;
    Bytes noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 % 251);
    bmptest::ScratchDir scratch;
    for (JpegKind kind : {JpegKind::Baseline, JpegKind::Progressive}) {
        ASSERT_TRUE(picturetest::writeJpegFile(scratch.file("whole.jpg"), 64, 64, 3, noise.data(),
                                               90, kind));
        const Bytes whole = bmptest::readFile(scratch.file("whole.jpg"));
        bmptest::writeFile(scratch.file("cut.jpg"),
                           Bytes(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)));
        const PictureFile cut = readFace(scratch.file("cut.jpg"));
        EXPECT_EQ(cut.status, PictureStatus::Unreadable);
        EXPECT_EQ(cut.error, "Premature end of JPEG file");
        EXPECT_TRUE(cut.pixels.empty());
    }
}

// The peak memory (kB) of reading `path` in a child process, above what the process held.
long peakKilobytesOfReading(const std::string& path, std::string& error)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const std::string message = readFace(path).error;
        (void)!write(pipeEnds[1], message.data(), message.size());
        _exit(0);
    }
    close(pipeEnds[1]);
    char buffer[512];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    close(pipeEnds[0]);
    error.assign(buffer, got > 0 ? size_t(got) : 0);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    rusage own{};
    getrusage(RUSAGE_SELF, &own);
    return usage.ru_maxrss - own.ru_maxrss;
}

void setBigEndian16(Bytes& bytes, size_t at, int value)
{
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

// The size fields of a small sound file set to a claim of `width` x `height`.
Bytes jpegClaiming(const Bytes& jpeg, int width, int height)
{
    Bytes lie = jpeg;
    for (size_t at = 2; at + 9 < lie.size(); at += 2 + (size_t(lie[at + 2]) << 8 | lie[at + 3]))
        if (lie[at + 1] == 0xC0 || lie[at + 1] == 0xC2) { // baseline or progressive frame
            setBigEndian16(lie, at + 5, height);
            setBigEndian16(lie, at + 7, width);
            return lie;
        }
    return {};
}

Bytes pngClaiming(const Bytes& png, int width, int height)
{
    Bytes lie = png;
    setBigEndian16(lie, 18, width); // IHDR width and height, big-endian 32-bit
    setBigEndian16(lie, 22, height);
    return lie;
}

// Found by the fuzzer: a run-length BMP of 111 bytes with the old 12-byte header size, whose
// 32-bit width field, as the BMP reader reads it, says 65536; it decoded to 10 MB of pixels
// past the face limit while the size check read the 16-bit fields of that old header.
const Bytes WIDE_OLD_HEADER_BMP = {
    0x42, 0x4d, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x0c,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x9d, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x35, 0x00, 0x00, 0x00,
    0x86, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x2d, 0x00, 0x73, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x52, 0x49, 0x46, 0x46, 0x00, 0x00, 0x03, 0x07, 0xf9,
    0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x00, 0x01};

TEST(PictureLimits, LyingHeadersAreRefusedBeforeAnyLargeAllocation)
{
    using picturetest::JpegKind;
    bmptest::ScratchDir scratch;
    const Bytes pixels = halves({200, 30, 40}, {30, 40, 200});
    std::string error;
    ASSERT_TRUE(
        writePngFile(scratch.file("small.png"), JPEG_SIZE, JPEG_SIZE, 3, pixels.data(), error));
    ASSERT_TRUE(picturetest::writeJpegFile(scratch.file("small.jpg"), JPEG_SIZE, JPEG_SIZE, 3,
                                           pixels.data(), 75));
    ASSERT_TRUE(picturetest::writeJpegFile(scratch.file("progressive.jpg"), JPEG_SIZE, JPEG_SIZE, 3,
                                           pixels.data(), 75, JpegKind::Progressive));
    const Bytes png = bmptest::readFile(scratch.file("small.png"));
    const Bytes jpeg = bmptest::readFile(scratch.file("small.jpg"));
    const Bytes progressive = bmptest::readFile(scratch.file("progressive.jpg"));
    ASSERT_LT(jpeg.size(), 1000u);

    const std::string tooLarge =
        "the picture is 26000 x 26000 pixels, more than the 16384 x 16384 a face may have";
    const auto cannotHold = [](const Bytes& file) {
        return "the header claims 16000 x 16000 pixels, more than the file's " +
               std::to_string(file.size()) + " bytes can hold";
    };
    const struct
    {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"huge.jpg", jpegClaiming(jpeg, 26000, 26000), tooLarge},
        {"huge.png", pngClaiming(png, 26000, 26000), tooLarge},
        // within the limits, but far more than such few bytes can code
        {"large.jpg", jpegClaiming(jpeg, 16000, 16000), cannotHold(jpeg)},
        {"large-progressive.jpg", jpegClaiming(progressive, 16000, 16000), cannotHold(progressive)},
        {"large.png", pngClaiming(png, 16000, 16000), cannotHold(png)},
        {"wide.bmp", WIDE_OLD_HEADER_BMP,
         "the picture is 65536 x 157 pixels, more than the 16384 x 16384 a face may have"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        bmptest::writeFile(scratch.file(c.name), c.bytes);
        std::string message;
        const long peak = peakKilobytesOfReading(scratch.file(c.name), message);
        EXPECT_EQ(message, c.error) << c.name;
        EXPECT_LT(peak, 50 * 1024) << c.name << ": peak memory in kB above the test's own";
    }
}

} // namespace
