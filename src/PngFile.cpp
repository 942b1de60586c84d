/*
 * Encodes 8-bit pixels as PNG into a string through libpng, and can pass the result on to an
 * atomic file write. encodePng owns libpng's structs, writeRows drives them, and appendBytes
 * collects the output through the PngWriter registered as the I/O pointer. An error inside libpng
 * leaves by onError's long jump into writeRows, so cleanup stays in encodePng, which reports
 * failure as an empty string.
 */
#include "PngFile.h"

#include <png.h>

#include <new>
#include <ostream>
#include <string>

#include "AtomicFile.h"

namespace {

// Chosen for speed: zlib's fastest level with the Up filter, which suits screenshots and
// faces (smooth vertical gradients) and costs one subtraction per byte.
constexpr int COMPRESSION_LEVEL = 1;
constexpr int ROW_FILTERS = PNG_FILTER_UP;

struct PngWriter
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string* out = nullptr;
    bool outOfMemory = false;
};

// libpng's error handler must not return, so this one jumps to the setjmp in writeRows, which then
// returns false.
void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// A C++ exception must not unwind through libpng's C frames, so bad_alloc only sets a flag here.
// png_error follows once the catch block has ended, because its long jump would otherwise leave a
// handler that never finishes.
void appendBytes(png_structp png, png_bytep data, size_t size)
{
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    try {
        writer->out->append(reinterpret_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        writer->outOfMemory = true;
    }
    if (writer->outOfMemory)
        png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

int colourTypeOf(int channels)
{
    switch (channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGBA;
    }
}

bool writeRows(PngWriter& writer, int width, int height, int channels, const unsigned char* pixels)
{
    // Has to precede the libpng calls below: an error in one of them arrives here again with a
    // non-zero value. No local of this function has a destructor for the jump to skip.
    if (setjmp(png_jmpbuf(writer.png)))
        return false;
    png_set_write_fn(writer.png, &writer, appendBytes, flushNothing);
    png_set_compression_level(writer.png, COMPRESSION_LEVEL);
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, ROW_FILTERS);
    png_set_IHDR(writer.png, writer.info, png_uint_32(width), png_uint_32(height), 8,
                 colourTypeOf(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(writer.png, writer.info);
    const size_t rowBytes = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y)
        png_write_row(writer.png, pixels + size_t(y) * rowBytes);
    png_write_end(writer.png, nullptr);
    return true;
}

bool isPicture(int width, int height, int channels)
{
    return width > 0 && height > 0 && channels >= 1 && channels <= 4;
}

} // namespace

std::string encodePng(int width, int height, int channels, const unsigned char* pixels)
{
    std::string png;
    if (!isPicture(width, height, channels))
        return png;
    PngWriter writer;
    writer.out = &png;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, onError, onWarning);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    // Bytes appended before a failure are dropped, so a truncated PNG is not returned.
    if (!writer.info || !writeRows(writer, width, height, channels, pixels))
        png.clear();
    png_destroy_write_struct(&writer.png, &writer.info);
    return png;
}

bool writePngFile(const std::string& path, int width, int height, int channels,
                  const unsigned char* pixels, std::string& error)
{
    if (!isPicture(width, height, channels)) {
        error = "no picture to write";
        return false;
    }
    return writeFileAtomically(
        path,
        [&](std::ostream& out, std::string& message) {
            const std::string png = encodePng(width, height, channels, pixels);
            if (png.empty()) {
                message = "the PNG could not be encoded";
                return false;
            }
            out.write(png.data(), std::streamsize(png.size()));
            return true;
        },
        error);
}
