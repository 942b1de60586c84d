// The PNG and JPEG decoders behind picture::readImage, and the size check they share. The
// desktop decodes through libpng and libjpeg-turbo; the web page has its own pair.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PictureFile.h"

namespace picture::detail {

// Each fills `file`'s size, channels and pixels and sets its status to Read, or leaves it
// Unreadable with `file.error` set. `bytes` is the whole file.
void decodePng(const std::vector<unsigned char>& bytes, const PictureLimits& limits,
               PictureFile& file);
void decodeJpeg(const std::vector<unsigned char>& bytes, const PictureLimits& limits,
                PictureFile& file);

// Why a picture of this size is refused, or empty when `limits` take it.
std::string sizeRefusal(int64_t width, int64_t height, const PictureLimits& limits);

// The refusal of a header that claims more pixels than the file's bytes can hold.
std::string claimRefusal(int64_t width, int64_t height, size_t fileSize);

// Makes room for `size` bytes in the empty `pixels`, whose whole 2 MiB pages are advised as
// huge pages while they pay off: a large picture's memory then faults in many times faster,
// which is most of the time a JPEG decode takes.
void reservePixels(std::vector<unsigned char>& pixels, size_t size);

} // namespace picture::detail
