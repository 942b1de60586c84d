// PNG through libpng. libpng reports errors by longjmp, so every function that calls into it
// under a setjmp holds plain data only; the pixel memory is owned by the caller above them.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "PictureDecoders.h"

namespace picture::detail {

namespace {

// Ancillary chunks (text, profiles) are kept from taking more than this each.
constexpr png_alloc_size_t MAX_CHUNK_BYTES = png_alloc_size_t(8) << 20;
// Deflate turns at most 1032 bytes into one, and the PNG around it adds nothing.
constexpr int64_t MAX_INFLATION = 1032;

// Chunks that do not change the samples: the colour-space and gamma ones are ignored on
// purpose (samples are used as stored), and skipping them all spares their parsing and the
// warnings of their many broken forms.
constexpr png_byte IGNORED_CHUNKS[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
                                      "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int IGNORED_CHUNK_COUNT = sizeof(IGNORED_CHUNKS) / 5;

struct PngReader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0, position = 0;
    char message[200] = "";
};

void onError(png_structp png, png_const_charp message)
{
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->position)
        png_error(png, "the file ends early");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

bool readHeader(PngReader& reader, const PictureLimits& limits)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_set_read_fn(reader.png, &reader, readBytes);
    png_set_user_limits(reader.png, png_uint_32(limits.maxWidth), png_uint_32(limits.maxHeight));
    png_set_chunk_malloc_max(reader.png, MAX_CHUNK_BYTES);
    png_set_crc_action(reader.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(reader.png, 0);
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, IGNORED_CHUNKS,
                                IGNORED_CHUNK_COUNT);
    png_read_info(reader.png, reader.info);
    return true;
}

// Palette to RGB, tRNS to alpha, low bit depths to 8 bits, 16 bits to 8; the number of passes.
bool setTransforms(PngReader& reader, int& passes)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_set_expand(reader.png);
    png_set_strip_16(reader.png);
    passes = png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    return true;
}

bool readRows(PngReader& reader, unsigned char* pixels, size_t rowBytes, int height, int passes)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_read_row(reader.png, pixels + size_t(y) * rowBytes, nullptr);
    png_read_end(reader.png, nullptr);
    return true;
}

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int channelsOfColourType(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1; // grey and palette
    }
}

// The refusal the header alone allows (too large, or more than the bytes can hold), read from
// IHDR before libpng is started; empty when the header is too short to say.
std::string headerRefusal(const std::vector<unsigned char>& bytes, const PictureLimits& limits)
{
    if (bytes.size() < 26)
        return "";
    const int64_t width = bigEndian32(&bytes[16]), height = bigEndian32(&bytes[20]);
    const std::string tooLarge = sizeRefusal(width, height, limits);
    if (!tooLarge.empty())
        return tooLarge;
    const int64_t bitsPerPixel = int64_t(bytes[24]) * channelsOfColourType(bytes[25]);
    const int64_t filteredBytes = height * (1 + (width * bitsPerPixel + 7) / 8);
    if (filteredBytes > MAX_INFLATION * int64_t(bytes.size()))
        return claimRefusal(width, height, bytes.size());
    return "";
}

} // namespace

void decodePng(const std::vector<unsigned char>& bytes, const PictureLimits& limits,
               PictureFile& file)
{
    file.error = headerRefusal(bytes, limits);
    if (!file.error.empty())
        return;
    PngReader reader;
    reader.data = bytes.data();
    reader.size = bytes.size();
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.info) {
        png_destroy_read_struct(&reader.png, nullptr, nullptr);
        file.error = "out of memory";
        return;
    }

    int passes = 1;
    if (readHeader(reader, limits) && setTransforms(reader, passes)) {
        const int width = int(png_get_image_width(reader.png, reader.info));
        const int height = int(png_get_image_height(reader.png, reader.info));
        const int channels = png_get_channels(reader.png, reader.info);
        const size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
        reservePixels(file.pixels, rowBytes * size_t(height));
        file.pixels.resize(rowBytes * size_t(height));
        if (readRows(reader, file.pixels.data(), rowBytes, height, passes)) {
            file.width = width;
            file.height = height;
            file.channels = channels;
            file.status = PictureStatus::Read;
        }
    }
    if (file.status != PictureStatus::Read) {
        file.pixels.clear();
        file.pixels.shrink_to_fit();
        file.error = reader.message;
    }
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
}

} // namespace picture::detail
