// The web page's PNG and JPEG decoders, through stb_image (its PNG and JPEG parts only), until
// the page decodes pictures with the browser's own decoders. The file's format has been told
// by its bytes before either is called.
#include <stb_image.h>

#include "PictureDecoders.h"

namespace picture::detail {

namespace {

void decode(const std::vector<unsigned char>& bytes, const PictureLimits& limits, PictureFile& file)
{
    int width = 0, height = 0, channels = 0;
    const int size = int(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) {
        file.error = stbi_failure_reason();
        return;
    }
    file.error = sizeRefusal(width, height, limits);
    if (!file.error.empty())
        return;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, channels);
    if (!pixels) {
        file.error = stbi_failure_reason();
        return;
    }
    file.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * size_t(channels));
    stbi_image_free(pixels);
    file.width = width;
    file.height = height;
    file.channels = channels;
    file.status = PictureStatus::Read;
}

} // namespace

void decodePng(const std::vector<unsigned char>& bytes, const PictureLimits& limits,
               PictureFile& file)
{
    decode(bytes, limits, file);
}

void decodeJpeg(const std::vector<unsigned char>& bytes, const PictureLimits& limits,
                PictureFile& file)
{
    decode(bytes, limits, file);
}

} // namespace picture::detail
