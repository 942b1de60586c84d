/*
 * Encodes pixels to PNG bytes in a string through stb_image_write's callback; the file writer then
 * passes those bytes to writeFileAtomically as one block, so both routes share one encoder.
 */
#include "PngFile.h"

#include <ostream>
#include <string>

#include <stb_image_write.h>

#include "AtomicFile.h"

namespace {

// `context` is the string encodePng passes in; appending keeps the bytes in order however many
// pieces arrive.
void appendToString(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

bool isPicture(int width, int height, int channels)
{
    return width > 0 && height > 0 && channels >= 1 && channels <= 4;
}

} // namespace

std::string encodePng(int width, int height, int channels, const unsigned char* pixels)
{
    std::string png;
    // The size check comes first, so the encoder never runs on an empty picture. The last argument
    // is the row stride in bytes: 100 RGB pixels give 300.
    if (!isPicture(width, height, channels) ||
        !stbi_write_png_to_func(appendToString, &png, width, height, channels, pixels,
                                width * channels))
        png.clear();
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
