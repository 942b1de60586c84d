// Huge pages booked against ordinary ones. Elsewhere than Linux every call does nothing.
#include "HugePages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#define HUGE_PAGES_ADVISED 1
#endif

namespace hugepages {

#if HUGE_PAGES_ADVISED
namespace {

// What 2 MiB of ordinary pages cost to make present (0.5 to 0.6 ms on the machine measured; a
// huge page there takes 0.05 to 0.1 ms when the kernel has one at hand, and 3 to 6 ms when not).
constexpr long long ORDINARY_NS_PER_HUGE_PAGE = 500000;

// What the huge pages of this account have saved against ordinary pages, in nanoseconds: each
// fast one adds, each slow one takes away. It starts with one huge page's credit, since a piece
// that begins a huge page pays for all of it and is credited only for its own bytes; the page's
// later pieces cost next to nothing.
std::atomic<long long> savings{ORDINARY_NS_PER_HUGE_PAGE};
std::atomic<bool> slow{false};

// Whether huge pages are still wanted in this account.
bool wanted()
{
    return !slow.load(std::memory_order_relaxed);
}

// Books the time one piece of huge pages took against what ordinary pages would have.
void account(size_t bytes, std::chrono::steady_clock::duration took)
{
    const long long ordinary = ORDINARY_NS_PER_HUGE_PAGE * (long long)bytes / (long long)SIZE;
    const long long saved =
        ordinary - std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    if (savings.fetch_add(saved, std::memory_order_relaxed) + saved < 0)
        useOrdinaryPages();
}

char* pageStart(char* address)
{
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) / page * page);
}

char* nextBoundary(char* address)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(address) | (SIZE - 1)) + 1);
}

} // namespace

void startAccount() noexcept
{
    savings.store(ORDINARY_NS_PER_HUGE_PAGE, std::memory_order_relaxed);
    slow.store(false, std::memory_order_relaxed);
}

void useOrdinaryPages() noexcept
{
    slow.store(true, std::memory_order_relaxed);
}

void advise(void* range, size_t size) noexcept
{
    if (wanted())
        madvise(range, size, MADV_HUGEPAGE);
}

void populate(char* from, char* to) noexcept
{
#ifdef MADV_POPULATE_WRITE
    if (to > from)
        madvise(pageStart(from), size_t(to - pageStart(from)), MADV_POPULATE_WRITE);
#else
    (void)from, (void)to;
#endif
}

void populateAdvised(char* range, size_t size, char* from, char* to) noexcept
{
    while (from < to && wanted()) {
        char* pieceEnd = std::min(nextBoundary(from), to);
        const auto start = std::chrono::steady_clock::now();
        populate(from, pieceEnd);
        account(size_t(pieceEnd - from), std::chrono::steady_clock::now() - start);
        from = pieceEnd;
    }
    if (from < to) {
        madvise(range, size, MADV_NOHUGEPAGE);
        populate(from, to);
    }
}

void adviseBuffer(void* data, size_t size) noexcept
{
    char* start = static_cast<char*>(data);
    char* first = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + SIZE - 1) &
                                          ~uintptr_t(SIZE - 1));
    char* last =
        reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(start + size) & ~uintptr_t(SIZE - 1));
    if (last > first)
        advise(first, size_t(last - first));
}

#else

void startAccount() noexcept {}
void useOrdinaryPages() noexcept {}
void advise(void*, size_t) noexcept {}
void populate(char*, char*) noexcept {}
void populateAdvised(char*, size_t, char*, char*) noexcept {}
void adviseBuffer(void*, size_t) noexcept {}

#endif

} // namespace hugepages
