// The web page's PNG and JPEG decoders: there are none. The page hands its visitors' pictures
// to the browser's own decoders and gives the program their pixels, and its packed faces are
// BMP files, so a PNG or JPEG file read from the page's files is refused with the way in.
#include "PictureDecoders.h"

namespace picture::detail {

namespace {

void refuse(const char* format, PictureFile& file)
{
    file.error = std::string(format) +
                 " files are decoded by the browser on this page: open them with the panel or "
                 "drop them on the page";
}

} // namespace

void decodePng(const std::vector<unsigned char>&, const PictureLimits&, PictureFile& file)
{
    refuse("PNG", file);
}

void decodeJpeg(const std::vector<unsigned char>&, const PictureLimits&, PictureFile& file)
{
    refuse("JPEG", file);
}

} // namespace picture::detail
