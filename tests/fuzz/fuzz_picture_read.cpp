// libFuzzer target for picture::readImage: PNG, JPEG and BMP through the one entry point, told
// apart by their bytes. A picture read must keep the promises callers rely on (its size within
// the limits, one byte per channel of every pixel); a refusal must say why and hold nothing.
#include <cstdint>
#include <cstdlib>

#include "InMemoryFile.h"
#include "PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const picture::PictureLimits& limits = picture::FACE_LIMITS;
    const picture::PictureFile file =
        picture::readImage(fuzzing::writeInMemoryFile(bytes, size), limits);
    if (file.status != picture::PictureStatus::Read) {
        if (file.error.empty() || !file.pixels.empty())
            std::abort();
        return 0;
    }
    const size_t expected = size_t(file.width) * size_t(file.height) * size_t(file.channels);
    // A BMP may be empty (0 pixels wide); the face-set check names such a face.
    if (file.width < 0 || file.height < 0 || file.width > limits.maxWidth ||
        file.height > limits.maxHeight || file.channels < 1 || file.channels > 4 ||
        file.pixels.size() != expected || file.format == picture::PictureFormat::Unknown)
        std::abort();
    return 0;
}
