#include "PngFile.h"

#include <ostream>

#include <stb_image_write.h>

#include "AtomicFile.h"

namespace {

void writeToStream(void* context, void* data, int size)
{
    static_cast<std::ostream*>(context)->write(static_cast<const char*>(data), size);
}

} // namespace

bool writePngFile(const std::string& path, int width, int height, int channels,
                  const unsigned char* pixels, std::string& error)
{
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        error = "no picture to write";
        return false;
    }
    return writeFileAtomically(
        path,
        [&](std::ostream& out, std::string& message) {
            if (stbi_write_png_to_func(writeToStream, &out, width, height, channels, pixels,
                                       width * channels))
                return true;
            message = "the PNG could not be encoded";
            return false;
        },
        error);
}
