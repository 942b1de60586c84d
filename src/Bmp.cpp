// Reader and writer of Windows bitmap files. The reader checks every header value against the
// file's real length before it allocates, so no file can make it read or write out of bounds.
#include "Bmp.h"

#include "AtomicFile.h"
#include "HugePages.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <ostream>

namespace {

const char* const NO_ERROR = "No error.";

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_BITFIELDS = 3;

constexpr size_t READ_HEADER_SIZE = 70; // file header, 40-byte info header and four masks
constexpr int64_t FILE_HEADER_SIZE = 14;
constexpr size_t BASE_HEADER_SIZE = 54;  // file header and 40-byte info header
constexpr int64_t INFO_HEADER_SIZE = 40; // what the writer declares
constexpr int64_t PALETTE_SIZE = 1024;   // 256 entries of blue, green, red, 0
constexpr uint32_t PIXELS_PER_METRE = 2835;

// Uncompressed pixels are read in pieces of about this size, which stay in the cache while
// they are turned into rows.
constexpr int64_t READ_CHUNK_SIZE = int64_t(256) << 10;

struct Header
{
    uint32_t pixelOffset;
    uint32_t infoSize;
    uint32_t colorsUsed;
    int32_t width;
    int32_t height;
    int16_t bitCount;
    uint32_t compression;
    uint32_t masks[4]; // red, green, blue, alpha
};

// The checked sizes of one image, all in 64 bits so that no header value can overflow them.
struct Layout
{
    int64_t width;
    int64_t height; // rows, always >= 0
    int64_t rowBytes;
    int64_t padding;
    int64_t dataSize;
    int64_t storedBytes; // bytes to read from the pixel-array offset
};

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); } // errors ignored: read-only
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
using Bytes = std::unique_ptr<unsigned char[]>;

uint16_t readU16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeU16(unsigned char* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void writeU32(unsigned char* p, uint32_t value)
{
    writeU16(p, value);
    writeU16(p + 2, value >> 16);
}

Header parseHeader(const unsigned char* bytes)
{
    Header header;
    header.pixelOffset = readU32(bytes + 10);
    header.infoSize = readU32(bytes + 14);
    header.colorsUsed = readU32(bytes + 46);
    header.width = int32_t(readU32(bytes + 18));
    header.height = int32_t(readU32(bytes + 22));
    header.bitCount = int16_t(readU16(bytes + 28));
    header.compression = readU32(bytes + 30);
    for (int i = 0; i < 4; ++i)
        header.masks[i] = readU32(bytes + 54 + 4 * i);
    return header;
}

Bytes allocate(int64_t size)
{
    return Bytes(new (std::nothrow) unsigned char[size_t(size)]);
}

// Pixel blocks come from malloc, large ones aligned to and advised for huge pages while they
// pay off; they are released with std::free. Kept out of line: inlined into the reader, it moved
// the run-length loop's code and made that decode 40 % slower on the machine measured.
[[gnu::noinline]] unsigned char* allocatePixels(size_t size)
{
    if (size < hugepages::SIZE)
        return static_cast<unsigned char*>(std::malloc(std::max<size_t>(size, 1)));
    const size_t rounded = (size + hugepages::SIZE - 1) / hugepages::SIZE * hugepages::SIZE;
    void* block = std::aligned_alloc(hugepages::SIZE, rounded);
    if (block)
        hugepages::adviseBuffer(block, rounded);
    return static_cast<unsigned char*>(block);
}

struct PixelFree
{
    void operator()(unsigned char* block) const { std::free(block); }
};
using PixelBlock = std::unique_ptr<unsigned char[], PixelFree>;

// 24- and 32-bit images keep their red-blue exchanged copy after the file-order pixels in the
// same block; for other bit counts the two arrays would be identical and are one.
bool hasSeparateRGB(int bitCount)
{
    return bitCount == 24 || bitCount == 32;
}

size_t pixelBlockSize(int64_t dataSize, int bitCount)
{
    return size_t(dataSize) * (hasSeparateRGB(bitCount) ? 2 : 1);
}

// A named pipe would block the open; a directory or a device is no image either. A name that
// does not exist is left to the open, which reports it.
bool isSomethingOtherThanAFile(const char* fileName)
{
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

int64_t fileLength(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(file);
}

bool isReadBitCount(int bitCount)
{
    return bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The colour table of an 8-bit image follows the info header. A file that says its pixels
// start inside a table of the size it declares contradicts itself, and whichever way it is
// read, half of it is wrong.
bool pixelsInsideColorTable(const Header& header)
{
    if (header.bitCount != 8 || header.colorsUsed == 0 || header.colorsUsed > 256)
        return false;
    const int64_t tableEnd =
        FILE_HEADER_SIZE + int64_t(header.infoSize) + 4 * int64_t(header.colorsUsed);
    return header.pixelOffset < tableEnd;
}

// Checks the header against the file's length, before anything is allocated. Returns the
// reason for a refusal, or null when `layout` describes an image the file can hold.
const char* planLayout(const Header& header, int64_t length, Layout& layout)
{
    if (!isReadBitCount(header.bitCount))
        return "Unsupported bit count (8, 16, 24 and 32 bits per pixel are read).";
    if (header.compression == BI_RLE8 && header.bitCount != 8)
        return "Run-length encoding is read for 8-bit images only.";
    if (header.width < 0)
        return "Negative width is invalid.";
    if (length < 0 || header.pixelOffset > length)
        return "The pixel array offset lies beyond the end of the file.";
    if (pixelsInsideColorTable(header))
        return "The pixel array offset lies inside the colour table.";

    layout.width = header.width;
    layout.height = std::abs(int64_t(header.height));
    layout.rowBytes = layout.width * (header.bitCount / 8);
    layout.padding = (4 - layout.rowBytes % 4) % 4;
    if (layout.height > std::numeric_limits<int32_t>::max() ||
        (layout.height > 0 && layout.rowBytes > Image::Bmp::MAX_DATA_SIZE / layout.height))
        return "The image is too large.";
    layout.dataSize = layout.rowBytes * layout.height;

    const int64_t available = length - header.pixelOffset;
    if (header.compression == BI_RLE8) {
        if (available > Image::Bmp::MAX_DATA_SIZE ||
            layout.dataSize > Image::Bmp::MAX_RUN_LENGTH_DATA_SIZE)
            return "The image is too large.";
        layout.storedBytes = available;
        return nullptr;
    }
    // The last row's padding may be missing; its pixels may not.
    layout.storedBytes =
        layout.height == 0
            ? 0
            : (layout.rowBytes + layout.padding) * (layout.height - 1) + layout.rowBytes;
    if (layout.storedBytes > available)
        return "The pixel array is shorter than the image needs.";
    if (layout.storedBytes > Image::Bmp::MAX_DATA_SIZE)
        return "The image is too large.";
    return nullptr;
}

bool readAt(std::FILE* file, int64_t offset, unsigned char* buffer, int64_t size)
{
    return std::fseek(file, long(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size_t(size), file) == size_t(size);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the row copies below exchange bytes within little-endian words"
#endif

uint64_t load64(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

void store64(unsigned char* p, uint64_t word)
{
    std::memcpy(p, &word, sizeof word);
}

// One stored row of 24-bit pixels into `data` as stored and into `rgb` with bytes 0 and 2 of
// every pixel exchanged, two pixels per 64-bit word. The words overlap by two bytes, which
// the next word (or the last pixels, copied one by one) writes again.
void splitRow24(const unsigned char* stored, unsigned char* data, unsigned char* rgb, size_t bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes; i += 6) {
        const uint64_t word = load64(stored + i);
        store64(data + i, word);
        store64(rgb + i, (word & 0xFFFF00FF0000FF00u) | (word >> 16 & 0x00000000FF0000FFu) |
                             (word << 16 & 0x0000FF0000FF0000u));
    }
    for (; i < bytes; i += 3) {
        data[i] = rgb[i + 2] = stored[i];
        data[i + 1] = rgb[i + 1] = stored[i + 1];
        data[i + 2] = rgb[i] = stored[i + 2];
    }
}

// The same for 32-bit pixels: two whole pixels per word, alpha in place.
void splitRow32(const unsigned char* stored, unsigned char* data, unsigned char* rgb, size_t bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        const uint64_t word = load64(stored + i);
        store64(data + i, word);
        store64(rgb + i, (word & 0xFF00FF00FF00FF00u) | (word >> 16 & 0x000000FF000000FFu) |
                             (word << 16 & 0x00FF000000FF0000u));
    }
    if (i < bytes) {
        std::memcpy(data + i, stored + i, 4);
        rgb[i] = stored[i + 2];
        rgb[i + 1] = stored[i + 1];
        rgb[i + 2] = stored[i];
        rgb[i + 3] = stored[i + 3];
    }
}

void placeRow(const unsigned char* stored, size_t rowBytes, int bitCount, unsigned char* data,
              unsigned char* rgb)
{
    if (bitCount == 24)
        splitRow24(stored, data, rgb, rowBytes);
    else if (bitCount == 32)
        splitRow32(stored, data, rgb, rowBytes);
    else
        std::memcpy(data, stored, rowBytes);
}

// Reads the stored rows a chunk at a time and writes each straight to its place: padding
// dropped, a bottom-up file turned top row first, and for 24 and 32 bits the red-blue
// exchanged array written in the same pass.
const char* readUncompressed(std::FILE* file, const Header& header, const Layout& layout,
                             PixelBlock& pixels)
{
    pixels.reset(allocatePixels(pixelBlockSize(layout.dataSize, header.bitCount)));
    if (!pixels)
        return "Not enough memory for the image.";
    if (layout.dataSize == 0)
        return nullptr;
    const int64_t stride = layout.rowBytes + layout.padding;
    const int64_t rowsPerChunk = std::clamp<int64_t>(READ_CHUNK_SIZE / stride, 1, layout.height);
    const Bytes chunk = allocate(rowsPerChunk * stride);
    if (!chunk)
        return "Not enough memory for the image.";
    unsigned char* rgb = pixels.get() + (hasSeparateRGB(header.bitCount) ? layout.dataSize : 0);
    for (int64_t first = 0; first < layout.height; first += rowsPerChunk) {
        const int64_t rows = std::min(rowsPerChunk, layout.height - first);
        // The last row of the file may lack its padding.
        if (!readAt(file, header.pixelOffset + first * stride, chunk.get(),
                    (rows - 1) * stride + layout.rowBytes))
            return "Failed to read the pixel array.";
        for (int64_t i = 0; i < rows; ++i) {
            const int64_t fileRow = first + i;
            const int64_t imageRow = header.height > 0 ? layout.height - 1 - fileRow : fileRow;
            const int64_t at = imageRow * layout.rowBytes;
            placeRow(chunk.get() + i * stride, size_t(layout.rowBytes), header.bitCount,
                     pixels.get() + at, rgb + at);
        }
    }
    return nullptr;
}

// Where a run-length stream has got to in the image it paints. Rows count in stream order
// (a bottom-up file starts at the image's last row) and are written straight to their place.
// Every pixel before the position has been written, painted or zeroed, and none after it:
// the position only moves forwards, so each pixel is written once.
class RunLengthCanvas
{
public:
    // Runs up to this length are written with one fixed-size store instead of a library
    // call; the bytes stored beyond the run lie after the position and are written again.
    static constexpr size_t SHORT_RUN = 16;
    // The longest code: an absolute run of 255 bytes and its pad byte, and the bytes that
    // copyBytes may read past it.
    static constexpr size_t MAX_CODE = 2 + 256 + SHORT_RUN;

    RunLengthCanvas(unsigned char* pixels, size_t width, size_t height, bool bottomUp)
        : pixels(pixels), width(width), height(height), bottomUp(bottomUp)
    {
        if (height > 0)
            line = rowStart(0);
    }

    // Decodes the codes in bytes[0, size) and returns how many bytes it used. With `last`
    // false it leaves the codes that begin in the final MAX_CODE bytes, which may be cut, for
    // the next call, which gets them again at the start of its bytes.
    size_t decode(const unsigned char* bytes, size_t size, bool last)
    {
        const size_t stop = last ? size : size - std::min(size, MAX_CODE);
        size_t in = 0;
        while (in < stop && size - in >= 2 && !finished()) {
            in = paintShortRuns(bytes, in, size);
            if (in >= stop || size - in < 2)
                break;
            in = decodeCode(bytes, in, size);
        }
        return in;
    }

    bool finished() const { return ended || pastLastRow(); }
    // Zeroes everything after the position: what the stream left unpainted.
    void finish() { moveTo(height, 0); }

private:
    // Paints the short runs that come next in `encoded`, up to `end`, as long as they fit in
    // the row with room for a full store, and returns where it stopped. The hot loop of
    // common streams: it keeps the position in a local, which the byte stores cannot alias.
    size_t paintShortRuns(const unsigned char* encoded, size_t in, size_t end)
    {
        if (pastLastRow())
            return in;
        unsigned char* const start = line;
        size_t at = x;
        while (end - in >= 2) {
            const size_t count = encoded[in];
            if (count == 0 || count > SHORT_RUN || at + SHORT_RUN > width)
                break;
            std::memset(start + at, encoded[in + 1], SHORT_RUN);
            at += count;
            in += 2;
        }
        x = at;
        return in;
    }

    void paintRun(size_t count, unsigned char value)
    {
        const size_t room = width - x;
        if (count <= SHORT_RUN && room >= SHORT_RUN)
            std::memset(line + x, value, SHORT_RUN);
        else
            std::memset(line + x, value, std::min(count, room));
        x = std::min(width, x + count);
    }

    // `readable` tells whether SHORT_RUN bytes may be read from `bytes`.
    void copyBytes(const unsigned char* bytes, size_t count, bool readable)
    {
        const size_t room = width - x;
        if (count <= SHORT_RUN && room >= SHORT_RUN && readable)
            std::memcpy(line + x, bytes, SHORT_RUN);
        else
            std::memcpy(line + x, bytes, std::min(count, room));
        x = std::min(width, x + count);
    }

    void endLine() { moveTo(row + 1, 0); }
    void moveBy(size_t right, size_t up) { moveTo(row + up, std::min(width, x + right)); }

    bool pastLastRow() const { return row >= height; }

    // Decodes the code at `in`, which is not a short run, and returns where the next begins.
    size_t decodeCode(const unsigned char* bytes, size_t in, size_t size)
    {
        const size_t count = bytes[in], value = bytes[in + 1];
        in += 2;
        if (count > 0) {
            paintRun(count, static_cast<unsigned char>(value));
        } else if (value == 0) {
            endLine();
        } else if (value == 1 || (value == 2 && size - in < 2)) {
            ended = true; // end of bitmap, or a delta cut by the end of the stream
        } else if (value == 2) {
            moveBy(bytes[in], bytes[in + 1]);
            in += 2;
        } else { // absolute run, padded to an even length; a cut one keeps what it has
            const size_t left = size - in;
            copyBytes(bytes + in, std::min(value, left), left >= SHORT_RUN);
            in += std::min(left, value + (value & 1));
        }
        return in;
    }

    unsigned char* rowStart(size_t streamRow) const
    {
        return pixels + (bottomUp ? height - 1 - streamRow : streamRow) * width;
    }

    // Zeroes the rows after `first` and before `end`, which lie next to each other in memory
    // in either order: one call, however many rows a header of width 0 may claim.
    void zeroRowsBetween(size_t first, size_t end)
    {
        if (end - first < 2)
            return;
        const size_t rows = end - first - 1;
        std::memset(rowStart(bottomUp ? end - 1 : first + 1), 0, rows * width);
    }

    // Zeroes what lies between the position and (newRow, newX), which is not before it.
    void moveTo(size_t newRow, size_t newX)
    {
        if (row >= height)
            return;
        newRow = std::min(newRow, height);
        if (newRow == row) {
            std::memset(line + x, 0, newX > x ? newX - x : 0);
            x = std::max(x, newX);
            return;
        }
        std::memset(line + x, 0, width - x);
        zeroRowsBetween(row, newRow);
        row = newRow;
        x = 0;
        if (row < height) {
            line = rowStart(row);
            std::memset(line, 0, newX);
            x = newX;
        }
    }

    unsigned char* const pixels;
    const size_t width;
    const size_t height;
    const bool bottomUp;
    unsigned char* line = nullptr; // start of the current row
    size_t row = 0;
    size_t x = 0; // at most width: pixels beyond a row's end are dropped
    bool ended = false;
};

// Reads the stream a chunk at a time into one buffer that stays in the cache, and decodes
// each chunk straight into the image.
const char* readRunLength(std::FILE* file, const Header& header, const Layout& layout,
                          PixelBlock& pixels)
{
    const size_t capacity = size_t(std::min<int64_t>(READ_CHUNK_SIZE, layout.storedBytes));
    const Bytes chunk = allocate(int64_t(std::max(capacity, RunLengthCanvas::MAX_CODE)));
    pixels.reset(allocatePixels(size_t(layout.dataSize)));
    if (!chunk || !pixels)
        return "Not enough memory for the image.";
    if (std::fseek(file, long(header.pixelOffset), SEEK_SET) != 0)
        return "Failed to read the pixel array.";
    RunLengthCanvas canvas(pixels.get(), size_t(layout.width), size_t(layout.height),
                           header.height > 0);
    size_t held = 0;
    int64_t unread = layout.storedBytes;
    while (!canvas.finished()) {
        const size_t wanted = size_t(std::min<int64_t>(int64_t(capacity - held), unread));
        if (std::fread(chunk.get() + held, 1, wanted, file) != wanted)
            return "Failed to read the pixel array.";
        unread -= int64_t(wanted);
        held += wanted;
        const size_t used = canvas.decode(chunk.get(), held, unread == 0);
        if (unread == 0)
            break;
        std::memmove(chunk.get(), chunk.get() + used, held - used);
        held -= used;
    }
    canvas.finish();
    return nullptr;
}

const char* checkMasks(const Header& header, size_t headerBytes)
{
    if (headerBytes < READ_HEADER_SIZE)
        return "The file ends inside the bit-field masks.";
    for (uint32_t mask : header.masks)
        if (std::bitset<32>(mask).count() > 8)
            return "Unsupported BI_BITFILEDS mode.";
    return nullptr;
}

// The checks of the fixed header fields, in the order the messages are defined.
const char* checkHeader(const unsigned char* bytes, size_t headerBytes, const Header& header)
{
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return "Magic ID is invalid.";
    if (headerBytes < BASE_HEADER_SIZE)
        return "The file ends inside the BMP header.";
    if (header.bitCount < 8)
        return "Unsupported format.";
    if (header.compression == BI_BITFIELDS)
        return checkMasks(header, headerBytes);
    if (header.compression != BI_RGB && header.compression != BI_RLE8)
        return "Unsupported compression mode.";
    return nullptr;
}

// A private copy of an image's pixel block (null for an empty image). Throws std::bad_alloc
// when there is no memory, as copying with array new did.
unsigned char* copyPixels(const unsigned char* data, const unsigned char* dataRGB, int dataSize,
                          int bitCount)
{
    if (!data)
        return nullptr;
    unsigned char* copy = allocatePixels(pixelBlockSize(dataSize, bitCount));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, data, size_t(dataSize));
    if (hasSeparateRGB(bitCount))
        std::memcpy(copy + dataSize, dataRGB, size_t(dataSize));
    return copy;
}

unsigned char* rgbArrayOf(unsigned char* data, int dataSize, int bitCount)
{
    return data && hasSeparateRGB(bitCount) ? data + dataSize : data;
}

// The file's pixel area in one copy of the caller's pixels: rows in file order, red and blue
// exchanged for 3 or 4 channels, each row followed by zero padding.
Bytes buildFileRows(const unsigned char* pixels, int64_t rowBytes, int64_t padding, int64_t rows,
                    bool bottomUp, int channelCount)
{
    const int64_t stride = rowBytes + padding;
    Bytes out = allocate(stride * rows);
    if (!out)
        return out;
    for (int64_t row = 0; row < rows; ++row) {
        const unsigned char* source = pixels + (bottomUp ? rows - 1 - row : row) * rowBytes;
        unsigned char* target = out.get() + row * stride;
        std::memcpy(target, source, size_t(rowBytes));
        if (channelCount == 3 || channelCount == 4)
            for (int64_t i = 0; i < rowBytes; i += channelCount)
                std::swap(target[i], target[i + 2]);
        std::memset(target + rowBytes, 0, size_t(padding));
    }
    return out;
}

// The sizes of an image as the writer stores it.
struct SaveLayout
{
    int64_t rowBytes;
    int64_t padding;
    int64_t rows;
    int64_t pixelOffset;
    int64_t imageSize;
    bool gray;
};

// Why an image cannot be written as a file that `read` takes back, or null. A file written but
// refused by every reader would be a failure reported as success.
const char* planSave(int width, int height, int channelCount, SaveLayout& layout)
{
    if (width == 0 || height == 0)
        return "Zero width or height.";
    if (width < 0 || channelCount < 1)
        return "Negative width or a channel count below 1.";
    layout.rowBytes = int64_t(width) * channelCount;
    layout.padding = (4 - layout.rowBytes % 4) % 4;
    layout.rows = std::abs(int64_t(height));
    // The reader's limit on the stored pixels, whose last row may go without its padding.
    // Checked by division: a wide row times a tall image can overflow even 64 bits.
    const int64_t stride = layout.rowBytes + layout.padding;
    if (layout.rowBytes > Image::Bmp::MAX_DATA_SIZE ||
        (layout.rows > 1 &&
         stride > (Image::Bmp::MAX_DATA_SIZE - layout.rowBytes) / (layout.rows - 1)))
        return "The image is too large for a BMP file.";
    if (channelCount > 4)
        return "A channel count above 4 is not written: BMP readers take at most 32 bits per "
               "pixel.";
    layout.imageSize = stride * layout.rows;
    layout.gray = channelCount == 1;
    layout.pixelOffset = layout.gray ? BASE_HEADER_SIZE + PALETTE_SIZE : BASE_HEADER_SIZE;
    return nullptr;
}

} // namespace

namespace Image {

Bmp::Bmp()
    : width(0), height(0), bitCount(0), dataSize(0), data(nullptr), dataRGB(nullptr),
      errorMessage(NO_ERROR)
{
}

Bmp::Bmp(const Bmp& other)
    : width(other.width), height(other.height), bitCount(other.bitCount), dataSize(other.dataSize),
      data(copyPixels(other.data, other.dataRGB, other.dataSize, other.bitCount)),
      dataRGB(rgbArrayOf(data, dataSize, bitCount)), errorMessage(other.errorMessage)
{
}

Bmp& Bmp::operator=(const Bmp& rhs)
{
    if (this == &rhs)
        return *this;
    unsigned char* newData = copyPixels(rhs.data, rhs.dataRGB, rhs.dataSize, rhs.bitCount);
    std::free(data);
    data = newData;
    dataRGB = rgbArrayOf(data, rhs.dataSize, rhs.bitCount);
    width = rhs.width;
    height = rhs.height;
    bitCount = rhs.bitCount;
    dataSize = rhs.dataSize;
    errorMessage = rhs.errorMessage;
    return *this;
}

Bmp::~Bmp()
{
    std::free(data); // the block that holds both arrays
}

void Bmp::init()
{
    width = height = bitCount = dataSize = 0;
    errorMessage = NO_ERROR;
    std::free(data);
    data = dataRGB = nullptr;
}

bool Bmp::fail(const char* message)
{
    init();
    errorMessage = message;
    return false;
}

bool Bmp::read(const char* fileName)
{
    init();
    if (!fileName)
        return fail("File name is not defined (NULL pointer).");
    if (isSomethingOtherThanAFile(fileName))
        return fail("Not a regular file.");
    FilePtr file(std::fopen(fileName, "rb"));
    if (!file)
        return fail("Failed to open a BMP file to read.");

    unsigned char bytes[READ_HEADER_SIZE] = {}; // a short file leaves the rest zero
    const size_t headerBytes = std::fread(bytes, 1, READ_HEADER_SIZE, file.get());
    const Header header = parseHeader(bytes);
    if (const char* error = checkHeader(bytes, headerBytes, header))
        return fail(error);

    Layout layout;
    if (const char* error = planLayout(header, fileLength(file.get()), layout))
        return fail(error);
    PixelBlock pixels;
    const char* error = header.compression == BI_RLE8
                            ? readRunLength(file.get(), header, layout, pixels)
                            : readUncompressed(file.get(), header, layout, pixels);
    file.reset();
    if (error)
        return fail(error);

    width = int(layout.width);
    height = int(layout.height);
    bitCount = header.bitCount;
    dataSize = int(layout.dataSize);
    data = pixels.release();
    dataRGB = rgbArrayOf(data, dataSize, bitCount);
    return true;
}

bool Bmp::save(const char* fileName, int imageWidth, int imageHeight, int channelCount,
               const unsigned char* pixels)
{
    errorMessage = NO_ERROR;
    if (!fileName || !pixels) {
        errorMessage = "File name is not specified (NULL pointer).";
        return false;
    }
    SaveLayout layout;
    if (const char* refusal = planSave(imageWidth, imageHeight, channelCount, layout)) {
        errorMessage = refusal;
        return false;
    }
    // Written beside the target and renamed over it when complete, so that a failure leaves
    // any earlier file whole.
    bool opened = false;
    std::string ignoredDetail;
    const bool saved = writeFileAtomically(
        fileName,
        [&](std::ostream& out, std::string&) {
            opened = true;
            return write(out, imageWidth, imageHeight, channelCount, pixels);
        },
        ignoredDetail);
    if (!saved && errorMessage == NO_ERROR)
        errorMessage =
            opened ? "Failed to write the output file." : "Failed to open an optput file.";
    return saved;
}

bool Bmp::write(std::ostream& out, int imageWidth, int imageHeight, int channelCount,
                const unsigned char* pixels)
{
    errorMessage = NO_ERROR;
    if (!pixels) {
        errorMessage = "File name is not specified (NULL pointer).";
        return false;
    }
    SaveLayout layout;
    if (const char* refusal = planSave(imageWidth, imageHeight, channelCount, layout)) {
        errorMessage = refusal;
        return false;
    }
    const Bytes rowsInFile = buildFileRows(pixels, layout.rowBytes, layout.padding, layout.rows,
                                           imageHeight > 0, channelCount);
    if (!rowsInFile) {
        errorMessage = "Not enough memory to save the image.";
        return false;
    }

    unsigned char header[BASE_HEADER_SIZE] = {'B', 'M'};
    writeU32(header + 2, uint32_t(layout.imageSize + layout.pixelOffset));
    writeU32(header + 10, uint32_t(layout.pixelOffset));
    writeU32(header + 14, INFO_HEADER_SIZE);
    writeU32(header + 18, uint32_t(imageWidth));
    writeU32(header + 22, uint32_t(imageHeight));
    writeU16(header + 26, 1);
    writeU16(header + 28, uint32_t(8 * channelCount));
    writeU32(header + 34, uint32_t(layout.imageSize));
    writeU32(header + 38, PIXELS_PER_METRE);
    writeU32(header + 42, PIXELS_PER_METRE);
    writeU32(header + 46, layout.gray ? 256 : 0);

    out.write(reinterpret_cast<const char*>(header), sizeof header);
    if (layout.gray) {
        unsigned char palette[PALETTE_SIZE];
        buildGrayScalePalette(palette, int(PALETTE_SIZE));
        out.write(reinterpret_cast<const char*>(palette), sizeof palette);
    }
    out.write(reinterpret_cast<const char*>(rowsInFile.get()), std::streamsize(layout.imageSize));
    if (!out) {
        errorMessage = "Failed to write the output file.";
        return false;
    }
    return true;
}

void Bmp::printSelf() const
{
    std::cout << "===== Bmp =====\n"
              << "Width: " << width << " pixels\n"
              << "Height: " << height << " pixels\n"
              << "Bit Count: " << bitCount << " bits\n"
              << "Data Size: " << dataSize << " bytes\n"
              << std::endl;
}

bool Bmp::decodeRLE8(const unsigned char* encoded, unsigned char* output)
{
    const size_t unbounded = std::numeric_limits<size_t>::max();
    return decodeRLE8(encoded, unbounded, output, unbounded);
}

bool Bmp::decodeRLE8(const unsigned char* encoded, size_t encodedSize, unsigned char* output,
                     size_t outputSize)
{
    if (!encoded || !output)
        return false;
    size_t in = 0, out = 0;
    while (encodedSize - in >= 2) {
        const size_t count = encoded[in], value = encoded[in + 1];
        in += 2;
        if (count > 0) { // encoded run
            if (count > outputSize - out)
                return false;
            std::memset(output + out, int(value), count);
            out += count;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta: skipped, the output does not move
            if (encodedSize - in < 2)
                return false;
            in += 2;
        } else if (value >= 3) { // absolute run, padded to an even length
            if (value > encodedSize - in || value > outputSize - out)
                return false;
            std::memcpy(output + out, encoded + in, value);
            out += value;
            in = std::min(encodedSize, in + value + (value & 1));
        } // value 0, end of line: nothing moves
    }
    return false; // the input ended before an end-of-bitmap code
}

bool Bmp::decodeRLE8Rows(const unsigned char* encoded, size_t encodedSize, unsigned char* output,
                         int width, int height, bool bottomUp)
{
    if (!encoded || !output || width < 0 || height < 0)
        return false;
    RunLengthCanvas canvas(output, size_t(width), size_t(height), bottomUp);
    canvas.decode(encoded, encodedSize, true);
    canvas.finish();
    return true;
}

void Bmp::flipImage(unsigned char* data, int width, int height, int channelCount)
{
    if (!data || width <= 0 || height <= 1 || channelCount <= 0)
        return;
    const size_t rowBytes = size_t(width) * size_t(channelCount);
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* top = data + size_t(i) * rowBytes;
        unsigned char* bottom = data + size_t(height - 1 - i) * rowBytes;
        std::swap_ranges(top, top + rowBytes, bottom);
    }
}

void Bmp::swapRedBlue(unsigned char* data, int dataSize, int channelCount)
{
    if (!data || channelCount < 3 || dataSize <= 0 || dataSize % channelCount != 0)
        return;
    for (int i = 0; i < dataSize; i += channelCount)
        std::swap(data[i], data[i + 2]);
}

int Bmp::getColorCount(const unsigned char* data, int dataSize)
{
    if (!data || dataSize <= 0)
        return 0;
    std::bitset<256> seen;
    for (int i = 0; i < dataSize; ++i)
        seen.set(data[i]);
    return int(seen.count());
}

void Bmp::buildGrayScalePalette(unsigned char* palette, int paletteSize)
{
    if (!palette || paletteSize <= 0)
        return;
    for (int i = 0; i < paletteSize / 4; ++i) {
        const unsigned char level = static_cast<unsigned char>(i % 256);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = level;
        palette[4 * i + 3] = 0;
    }
}

std::string Bmp::orderBitMasks(uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                               uint32_t alphaMask)
{
    std::string letters = "RGBA";
    uint32_t masks[4] = {redMask, greenMask, blueMask, alphaMask};
    // A fixed five-step sorting network, largest first.
    const int steps[5][2] = {{0, 2}, {1, 3}, {0, 1}, {2, 3}, {1, 2}};
    for (const auto& step : steps) {
        if (masks[step[0]] < masks[step[1]]) {
            std::swap(masks[step[0]], masks[step[1]]);
            std::swap(letters[step[0]], letters[step[1]]);
        }
    }
    return letters;
}

} // namespace Image
