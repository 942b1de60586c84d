// Block storage of GrowableArray: small blocks from the heap, large ones mapped on their own.
// On Linux a large block is aligned to 2 MiB and marked for transparent huge pages, and it
// grows by moving its page tables to a larger aligned range (mremap), which copies nothing and
// keeps the huge pages whole. Elsewhere every block comes from the heap and grows by realloc.
#include "GrowableArray.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#define GROWABLE_BLOCK_MAPPED 1
#endif

namespace GrowableBlock {
namespace {

void* heapAllocate(size_t bytes)
{
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

#if GROWABLE_BLOCK_MAPPED

bool isLarge(size_t bytes)
{
    return bytes >= LARGE_BYTES;
}

// Whole pages: a block need not end on a 2 MiB boundary.
size_t mappedSize(size_t bytes)
{
    static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    if (bytes > SIZE_MAX - LARGE_BYTES)
        throw std::bad_alloc();
    return (bytes + page - 1) / page * page;
}

// A fresh range of `size` bytes (whole pages) starting on a 2 MiB boundary: a larger range is
// mapped and its ends beyond the boundaries are given back.
char* mapAligned(size_t size)
{
    const size_t padded = size + LARGE_BYTES;
    void* range = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        throw std::bad_alloc();
    char* start = static_cast<char*>(range);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + LARGE_BYTES - 1) &
                                            ~uintptr_t(LARGE_BYTES - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    munmap(aligned + size, size_t(start + padded - (aligned + size)));
    return aligned;
}

void* mapLarge(size_t bytes)
{
    const size_t size = mappedSize(bytes);
    char* block = mapAligned(size);
    madvise(block, size, MADV_HUGEPAGE); // a hint: without huge pages the block still works
    return block;
}

// A larger block: the pages already written move with their page tables, to a range that
// starts on a 2 MiB boundary again so that huge pages stay whole; the added tail is faulted in
// on first touch. A smaller one keeps its place and gives back its end.
void* remapLarge(void* block, size_t oldBytes, size_t newBytes)
{
    const size_t oldSize = mappedSize(oldBytes), newSize = mappedSize(newBytes);
    if (newSize == oldSize)
        return block;
    if (newSize < oldSize) {
        if (mremap(block, oldSize, newSize, 0) == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    char* target = mapAligned(newSize); // replaced by the moved pages
    void* moved = mremap(block, oldSize, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        munmap(target, newSize);
        throw std::bad_alloc();
    }
    return moved;
}

#endif

} // namespace

#if GROWABLE_BLOCK_MAPPED

void* allocate(size_t bytes)
{
    return isLarge(bytes) ? mapLarge(bytes) : heapAllocate(bytes);
}

void* resize(void* block, size_t oldBytes, size_t newBytes)
{
    if (isLarge(oldBytes) && isLarge(newBytes))
        return remapLarge(block, oldBytes, newBytes);
    if (!isLarge(oldBytes) && !isLarge(newBytes)) {
        void* moved = std::realloc(block, newBytes ? newBytes : 1);
        if (!moved)
            throw std::bad_alloc();
        return moved;
    }
    // Between the heap and a mapping of its own: a copy of what fits.
    void* moved = allocate(newBytes);
    std::memcpy(moved, block, std::min(oldBytes, newBytes));
    release(block, oldBytes);
    return moved;
}

void release(void* block, size_t bytes) noexcept
{
    if (isLarge(bytes))
        munmap(block, mappedSize(bytes));
    else
        std::free(block);
}

#else

void* allocate(size_t bytes)
{
    return heapAllocate(bytes);
}

void* resize(void* block, size_t, size_t newBytes)
{
    void* moved = std::realloc(block, newBytes ? newBytes : 1);
    if (!moved)
        throw std::bad_alloc();
    return moved;
}

void release(void* block, size_t) noexcept
{
    std::free(block);
}

#endif

} // namespace GrowableBlock
