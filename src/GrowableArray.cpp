// Block storage of GrowableArray: small blocks from the heap, larger ones mapped on their own.
// On Linux a mapped block grows by moving its page tables to a larger range (mremap), which
// copies nothing; a large block is aligned to 2 MiB and marked for transparent huge pages, and
// stays aligned when it moves, so that its huge pages stay whole. Pages about to be written are
// made present in one call (MADV_POPULATE_WRITE), a huge page at a time, each one timed: on a
// machine whose free 2 MiB blocks are expensive to hand out (given back to a hypervisor, or
// needing compaction), a huge page can cost ten times what 512 ordinary pages cost, and once
// the huge pages of a build have cost more time than they saved, its blocks ask for ordinary
// pages (docs/performance.md has the figures). Elsewhere every block comes from the heap and grows
// by realloc.
#include "GrowableArray.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

// What 2 MiB of ordinary pages cost to make present (0.5 to 0.6 ms on the machine measured; a
// huge page there takes 0.05 to 0.1 ms when the kernel has one at hand, and 3 to 6 ms when not).
constexpr long long ORDINARY_NS_PER_HUGE_PAGE = 500000;

// What the huge pages of this build have saved against ordinary pages, in nanoseconds: each
// fast one adds, each slow one takes away. Once they have cost more than they saved, no block
// asks for huge pages until an array is allocated afresh, which starts the account again. It
// starts with one huge page's credit, since a piece that begins a huge page pays for all of it
// and is credited only for its own bytes; the page's later pieces cost next to nothing.
std::atomic<long long> hugePageSavings{ORDINARY_NS_PER_HUGE_PAGE};
std::atomic<bool> hugePagesSlow{false};

// Books the time one piece of huge pages took against what ordinary pages would have.
void account(size_t bytes, std::chrono::steady_clock::duration took)
{
    const long long ordinary =
        ORDINARY_NS_PER_HUGE_PAGE * (long long)bytes / (long long)LARGE_BYTES;
    const long long saved =
        ordinary - std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    if (hugePageSavings.fetch_add(saved, std::memory_order_relaxed) + saved < 0)
        useOrdinaryPages();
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

void adviseHugePages(void* block, size_t size)
{
    if (!hugePagesSlow.load(std::memory_order_relaxed))
        madvise(block, size, MADV_HUGEPAGE); // a hint: without huge pages the block still works
}

void* map(size_t bytes)
{
    const size_t size = mappedSize(bytes);
    if (!isLarge(bytes))
        return mapAnywhere(size);
    char* block = mapAligned(size);
    adviseHugePages(block, size);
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
    if (!isLarge(oldBytes))
        adviseHugePages(moved, newSize); // a moved range keeps its old advice: a small one had none
    return moved;
}

void* allocateBlock(size_t bytes)
{
    return isMapped(bytes) ? map(bytes) : heapAllocate(bytes);
}

char* pageStart(char* address)
{
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) / page * page);
}

char* nextHugeBoundary(char* address)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(address) | (LARGE_BYTES - 1)) + 1);
}

// Makes the pages of [from, to) present for writing. A kernel without MADV_POPULATE_WRITE
// (before 5.14) refuses it, and the pages fault in as they are written.
void populate(char* from, char* to)
{
#ifdef MADV_POPULATE_WRITE
    if (to > from)
        madvise(pageStart(from), size_t(to - pageStart(from)), MADV_POPULATE_WRITE);
#else
    (void)from, (void)to;
#endif
}

// Huge page by huge page while they save time; the rest in ordinary pages. The whole block is
// advised against huge pages, not only its rest: mremap moves only a block that is one mapping, and
// the huge pages it has stay.
void populateLarge(char* block, size_t size, char* from, char* to)
{
    while (from < to && !hugePagesSlow.load(std::memory_order_relaxed)) {
        char* pieceEnd = std::min(nextHugeBoundary(from), to);
        const auto start = std::chrono::steady_clock::now();
        populate(from, pieceEnd);
        account(size_t(pieceEnd - from), std::chrono::steady_clock::now() - start);
        from = pieceEnd;
    }
    if (from < to) {
        madvise(block, size, MADV_NOHUGEPAGE);
        populate(from, to);
    }
}

#endif

} // namespace

#if GROWABLE_BLOCK_MAPPED

void* allocate(size_t bytes)
{
    // Each build starts its arrays afresh: it tries huge pages again, since the memory the kernel
    // has at hand may have changed since they were slow.
    hugePageSavings.store(ORDINARY_NS_PER_HUGE_PAGE, std::memory_order_relaxed);
    hugePagesSlow.store(false, std::memory_order_relaxed);
    return allocateBlock(bytes);
}

void* resize(void* block, size_t oldBytes, size_t newBytes)
{
    if (isMapped(oldBytes) && isMapped(newBytes))
        return remap(block, oldBytes, newBytes);
    if (!isMapped(oldBytes) && !isMapped(newBytes))
        return heapResize(block, newBytes);
    // Between the heap and a mapping of its own: a copy of what fits.
    void* moved = allocateBlock(newBytes);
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

void useOrdinaryPages() noexcept
{
    hugePagesSlow.store(true, std::memory_order_relaxed);
}

void prepare(void* block, size_t blockBytes, size_t from, size_t to) noexcept
{
    if (!isMapped(blockBytes))
        return;
    char* start = static_cast<char*>(block);
    if (isLarge(blockBytes))
        populateLarge(start, mappedSize(blockBytes), start + from, start + to);
    else
        populate(start + from, start + to);
}

size_t prepareAhead(void* block, size_t blockBytes, size_t from) noexcept
{
    if (!isLarge(blockBytes))
        return blockBytes;
    char* start = static_cast<char*>(block);
    const size_t to = std::min(blockBytes, size_t(nextHugeBoundary(start + from) - start));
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

void useOrdinaryPages() noexcept {}

size_t prepareAhead(void*, size_t blockBytes, size_t) noexcept
{
    return blockBytes;
}

#endif

} // namespace GrowableBlock
