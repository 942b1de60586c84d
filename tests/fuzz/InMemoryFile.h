// One in-memory file per fuzz target, rewritten with each input and read back through its
// /proc path, for readers that take a file name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

// The path of the file now holding `bytes`.
inline const std::string& writeInMemoryFile(const uint8_t* bytes, size_t size)
{
    static const int fd = memfd_create("fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes, size, 0) != ssize_t(size))
        std::abort();
    return path;
}

} // namespace fuzzing
