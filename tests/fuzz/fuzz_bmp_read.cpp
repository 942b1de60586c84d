// libFuzzer target for Image::Bmp::read. The reader takes a file name, so each input is put in
// an in-memory file and read back through its /proc path; a successful read is checked for
// the promises callers rely on and touched end to end, so that a short array shows up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Bmp.h"
#include "InMemoryFile.h"

namespace {

void checkImage(const Image::Bmp& bmp)
{
    const int64_t expected = int64_t(bmp.getWidth()) * bmp.getHeight() * bmp.getBitCount() / 8;
    if (bmp.getDataSize() != expected || !bmp.getData() || !bmp.getDataRGB())
        std::abort();
    // memcmp reads both arrays whole through the sanitizer's checked interceptor (its strict
    // mode checks every byte of both ranges), without the coverage call per byte that a loop
    // of ours would make on images of tens of megabytes.
    const size_t size = size_t(bmp.getDataSize());
    volatile int order = std::memcmp(bmp.getData(), bmp.getDataRGB(), size);
    (void)order;
    const Image::Bmp copy(bmp); // copying reads dataSize bytes of both arrays too
    if (copy.getDataSize() != bmp.getDataSize())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string& path = fuzzing::writeInMemoryFile(bytes, size);
    Image::Bmp bmp;
    if (bmp.read(path.c_str()))
        checkImage(bmp);
    else if (bmp.getData() || bmp.getDataRGB() || bmp.getDataSize() || bmp.getWidth())
        std::abort(); // a failed read must leave the object empty
    return 0;
}
