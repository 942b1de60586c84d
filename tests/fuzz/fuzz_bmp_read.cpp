// libFuzzer target for Image::Bmp::read. The reader takes a file name, so each input is put in
// an in-memory file and read back through its /proc path; a successful read is checked for
// the promises callers rely on and touched end to end, so that a short array shows up.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Bmp.h"

namespace {

int inMemoryFile()
{
    static const int fd = memfd_create("fuzz.bmp", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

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
    const int fd = inMemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes, size, 0) != ssize_t(size))
        std::abort();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    Image::Bmp bmp;
    if (bmp.read(path.c_str()))
        checkImage(bmp);
    else if (bmp.getData() || bmp.getDataRGB() || bmp.getDataSize() || bmp.getWidth())
        std::abort(); // a failed read must leave the object empty
    return 0;
}
