// Block storage of GrowableArray: small blocks from the heap, larger ones mapped on their own.
// On Linux a mapped block grows by moving its page tables to a larger range (mremap), which
// copies nothing; a large block is aligned to 2 MiB, and from 16 MiB marked for transparent huge
// pages, and stays aligned when it moves, so that its huge pages stay whole. Pages about to be
// written are made present in one call, a huge page at a time, each one booked by src/HugePages
// against the ordinary pages it replaces: once huge pages have cost more time than they saved, or
// the build's first one was slow, the blocks ask for ordinary pages. Elsewhere every block comes
// from the heap and grows by realloc.
#include "GrowableArray.h"

#include "HugePages.h"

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

void* heapResize(void* block, size_t newBytes)
{
    void* moved = std::realloc(block, newBytes ? newBytes : 1);
    if (!moved)
        throw std::bad_alloc();
    return moved;
}

#if GROWABLE_BLOCK_MAPPED

bool isMapped(size_t bytes)
{
    return bytes >= MAPPED_BYTES;
}

bool isLarge(size_t bytes)
{
    return bytes >= LARGE_BYTES;
}

bool takesHugePages(size_t bytes)
{
    return bytes >= HUGE_PAGE_BLOCK_BYTES;
}

// Whole pages: a block need not end on a 2 MiB boundary.
size_t mappedSize(size_t bytes)
{
    static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    if (bytes > SIZE_MAX - LARGE_BYTES)
        throw std::bad_alloc();
    return (bytes + page - 1) / page * page;
}

char* mapAnywhere(size_t size)
{
    void* range = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(range);
}

// A fresh range of `size` bytes (whole pages) starting on a 2 MiB boundary: a larger range is
// mapped and its ends beyond the boundaries are given back.
char* mapAligned(size_t size)
{
    const size_t padded = size + LARGE_BYTES;
    char* start = mapAnywhere(padded);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + LARGE_BYTES - 1) &
                                            ~uintptr_t(LARGE_BYTES - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    munmap(aligned + size, size_t(start + padded - (aligned + size)));
    return aligned;
}

// A block that has just become large enough for huge pages: a build's first such block tries
// them afresh, since the memory the kernel has at hand may have changed since the last build.
void adviseForHugePages(void* block, size_t size)
{
    hugepages::startAccount();
    hugepages::advise(block, size);
}

void* map(size_t bytes)
{
    const size_t size = mappedSize(bytes);
    if (!isLarge(bytes))
        return mapAnywhere(size);
    char* block = mapAligned(size);
    if (takesHugePages(bytes))
        adviseForHugePages(block, size);
    return block;
}

// A larger block: the pages already written move with their page tables, and the added tail
// is faulted in on first touch. A large one moves to a range that starts on a 2 MiB boundary
// again, so that huge pages stay whole. A smaller block keeps its place and gives back its end.
void* remap(void* block, size_t oldBytes, size_t newBytes)
{
    const size_t oldSize = mappedSize(oldBytes), newSize = mappedSize(newBytes);
    if (newSize == oldSize)
        return block;
    if (newSize < oldSize) {
        if (mremap(block, oldSize, newSize, 0) == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    if (!isLarge(newBytes)) {
        void* moved = mremap(block, oldSize, newSize, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        return moved;
    }
    char* target = mapAligned(newSize); // replaced by the moved pages
    void* moved = mremap(block, oldSize, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        munmap(target, newSize);
        throw std::bad_alloc();
    }
    if (!takesHugePages(oldBytes) && takesHugePages(newBytes))
        adviseForHugePages(moved,
                           newSize); // a moved range keeps its old advice: a smaller one had none
    return moved;
}

#endif

} // namespace

#if GROWABLE_BLOCK_MAPPED

void* allocate(size_t bytes)
{
    return isMapped(bytes) ? map(bytes) : heapAllocate(bytes);
}

void* resize(void* block, size_t oldBytes, size_t newBytes)
{
    if (isMapped(oldBytes) && isMapped(newBytes))
        return remap(block, oldBytes, newBytes);
    if (!isMapped(oldBytes) && !isMapped(newBytes))
        return heapResize(block, newBytes);
    // Between the heap and a mapping of its own: a copy of what fits.
    void* moved = allocate(newBytes);
    std::memcpy(moved, block, std::min(oldBytes, newBytes));
    release(block, oldBytes);
    return moved;
}

void release(void* block, size_t bytes) noexcept
{
    if (isMapped(bytes))
        munmap(block, mappedSize(bytes));
    else
        std::free(block);
}

void prepare(void* block, size_t blockBytes, size_t from, size_t to) noexcept
{
    if (!isMapped(blockBytes))
        return;
    char* start = static_cast<char*>(block);
    if (takesHugePages(blockBytes))
        hugepages::populateAdvised(start, mappedSize(blockBytes), start + from, start + to);
    else
        hugepages::populate(start + from, start + to);
}

size_t prepareAhead(void* block, size_t blockBytes, size_t from) noexcept
{
    if (!takesHugePages(blockBytes))
        return blockBytes;
    // A large block starts on a 2 MiB boundary: its offsets' boundaries are the addresses'.
    const size_t to = std::min(blockBytes, (from | (LARGE_BYTES - 1)) + 1);
    prepare(block, blockBytes, from, to);
    return to;
}

#else

void* allocate(size_t bytes)
{
    return heapAllocate(bytes);
}

void* resize(void* block, size_t, size_t newBytes)
{
    return heapResize(block, newBytes);
}

void release(void* block, size_t) noexcept
{
    std::free(block);
}

void prepare(void*, size_t, size_t, size_t) noexcept {}

size_t prepareAhead(void*, size_t blockBytes, size_t) noexcept
{
    return blockBytes;
}

#endif

} // namespace GrowableBlock
