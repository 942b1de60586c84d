// Huge pages tried when a build starts and booked against ordinary ones. Elsewhere than Linux
// every call does nothing.
#include "HugePages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

#include "HelperThreads.h"
#define HUGE_PAGES_ADVISED 1
#endif

namespace hugepages {

#if HUGE_PAGES_ADVISED
namespace {

using Clock = std::chrono::steady_clock;

// What 2 MiB of ordinary pages cost to make present (0.5 to 0.6 ms on the machine measured; a
// huge page there takes 0.05 to 0.1 ms when the kernel has one at hand, and 4 ms when not).
constexpr long long ORDINARY_NS_PER_HUGE_PAGE = 500000;
// How long a verdict on huge pages stands: the memory the kernel has at hand changes (on the
// machine measured, blocks freed more than two seconds ago had gone back to the host), but not
// between the arrays of one build.
constexpr auto VERDICT_LIFETIME = std::chrono::seconds(1);

enum State : int { WANTED, TRYING, ORDINARY };
std::atomic<int> state{WANTED};
// What the huge pages of this account have saved against ordinary pages, in nanoseconds: each
// fast one adds, each slow one takes away. It starts with one huge page's credit, since a piece
// that begins a huge page pays for all of it and is credited only for its own bytes; the page's
// later pieces cost next to nothing.
std::atomic<long long> savings{ORDINARY_NS_PER_HUGE_PAGE};
std::atomic<Clock::rep> verdictTime{0}; // Clock ticks of the last verdict; 0 for none yet

// Whether the trial of the account under way has been taken by a thread.
std::atomic<bool> trialTaken{false};

void decide(int verdict)
{
    state.store(verdict, std::memory_order_relaxed);
    verdictTime.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool verdictIsFresh()
{
    const Clock::rep at = verdictTime.load(std::memory_order_relaxed);
    return at != 0 && Clock::now() - Clock::time_point(Clock::duration(at)) < VERDICT_LIFETIME;
}

char* pageStart(char* address)
{
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) / page * page);
}

char* hugePageStart(char* address)
{
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t(SIZE - 1));
}

char* nextHugePageStart(char* address)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(address) + SIZE - 1) &
                                   ~uintptr_t(SIZE - 1));
}

// Books the time one piece of huge pages took against what ordinary pages would have.
void account(size_t bytes, Clock::duration took)
{
    const long long ordinary = ORDINARY_NS_PER_HUGE_PAGE * (long long)bytes / (long long)SIZE;
    const long long saved =
        ordinary - std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    if (savings.fetch_add(saved, std::memory_order_relaxed) + saved < 0)
        useOrdinaryPages();
}

// One block's advice kept in step with the account, by whichever thread notices a change.
class BlockAdvice
{
public:
    BlockAdvice(char* range, size_t size) : range(range), size(size) {}
    void follow(int advice)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (advice != current)
            madvise(range, size, advice);
        current = advice;
    }

private:
    char* const range;
    const size_t size;
    std::mutex mutex;
    int current = -1; // as mapped: not known here
};

// The huge pages being made present now, each by when it started: one that has taken longer
// than ordinary pages would is slow, and the other threads need not wait for its end to know.
class PagesUnderWay
{
public:
    // A slot for a page started at `now`; -1 when all are taken, the page then going unwatched.
    int begin(Clock::time_point now)
    {
        for (int k = 0; k < SLOTS; ++k) {
            Clock::rep free = 0;
            if (since[k].compare_exchange_strong(free, now.time_since_epoch().count(),
                                                 std::memory_order_relaxed))
                return k;
        }
        return -1;
    }
    void end(int slot)
    {
        if (slot >= 0)
            since[slot].store(0, std::memory_order_relaxed);
    }
    bool anySlow(Clock::time_point now) const
    {
        for (const auto& start : since) {
            const Clock::rep at = start.load(std::memory_order_relaxed);
            if (at != 0 && now - Clock::time_point(Clock::duration(at)) >
                               std::chrono::nanoseconds(ORDINARY_NS_PER_HUGE_PAGE))
                return true;
        }
        return false;
    }

private:
    static constexpr int SLOTS = 8;
    std::atomic<Clock::rep> since[SLOTS] = {};
} underWay;

// The account's trial: one fresh huge page, on a mapping of its own, timed and given back at
// once, by the first thread to prepare pages for a build; the build's other threads go on in
// ordinary pages meanwhile.
void tryOneHugePage()
{
    void* mapped =
        mmap(nullptr, 2 * SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        useOrdinaryPages();
        return;
    }
    char* page = nextHugePageStart(static_cast<char*>(mapped));
    madvise(page, SIZE, MADV_HUGEPAGE);
    const auto start = Clock::now();
    const int slot = underWay.begin(start);
    populate(page, page + SIZE);
    underWay.end(slot);
    const auto took = Clock::now() - start;
    munmap(mapped, 2 * SIZE);
    if (took < std::chrono::nanoseconds(ORDINARY_NS_PER_HUGE_PAGE))
        useHugePages();
    else
        useOrdinaryPages();
}

// Makes [from, to) present as the account says now: a huge page at a time while they are wanted,
// in one call otherwise.
void populateAsAccounted(int now, char* from, char* to, BlockAdvice& advice)
{
    switch (now) {
    case WANTED: {
        const auto start = Clock::now();
        if (underWay.anySlow(start)) {
            useOrdinaryPages();
            populateAsAccounted(ORDINARY, from, to, advice);
            break;
        }
        advice.follow(MADV_HUGEPAGE); // a block mapped during a trial has no advice yet
        // Only a whole huge page is watched: the rest of a piece is in ordinary pages.
        const int slot = to - from == (ptrdiff_t)SIZE ? underWay.begin(start) : -1;
        populate(from, to);
        underWay.end(slot);
        account(size_t(to - from), Clock::now() - start);
        break;
    }
    case ORDINARY:
        advice.follow(MADV_NOHUGEPAGE);
        populate(from, to);
        break;
    default: // trying: the block has no advice yet
        if (!trialTaken.exchange(true, std::memory_order_relaxed)) {
            tryOneHugePage();
            populateAsAccounted(state.load(std::memory_order_relaxed), from, to, advice);
        } else {
            populate(from, to);
        }
    }
}

} // namespace

void startAccount() noexcept
{
    if (verdictIsFresh())
        return;
    if (usableCores() < 2) {
        useHugePages();
        return;
    }
    trialTaken.store(false, std::memory_order_relaxed);
    decide(TRYING);
}

void useHugePages() noexcept
{
    savings.store(ORDINARY_NS_PER_HUGE_PAGE, std::memory_order_relaxed);
    decide(WANTED);
}

void useOrdinaryPages() noexcept
{
    decide(ORDINARY);
}

bool wanted() noexcept
{
    return state.load(std::memory_order_relaxed) == WANTED;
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
    if (from >= to)
        return;
    // The pieces of [from, to) between 2 MiB boundaries, a piece at a time to whichever thread
    // is free: one held up by a slow huge page leaves the rest to the others, and no two threads
    // prepare pages under one page table at once, where they would wait on each other's lock.
    char* const firstPage = hugePageStart(from);
    const size_t pieces = size_t(hugePageStart(to - 1) - firstPage) / SIZE + 1;
    BlockAdvice advice(range, size);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k = next++; k < pieces; k = next++)
            populateAsAccounted(state.load(std::memory_order_relaxed),
                                std::max(from, firstPage + k * SIZE),
                                std::min(to, firstPage + (k + 1) * SIZE), advice);
    };
    if (pieces > 1)
        shareWork(work);
    else
        work();
}

void adviseBuffer(void* data, size_t size) noexcept
{
    char* start = static_cast<char*>(data);
    char* first = nextHugePageStart(start);
    char* last = hugePageStart(start + size);
    if (last > first)
        advise(first, size_t(last - first));
}

#else

void startAccount() noexcept {}
void useHugePages() noexcept {}
void useOrdinaryPages() noexcept {}
bool wanted() noexcept
{
    return false;
}
void advise(void*, size_t) noexcept {}
void populate(char*, char*) noexcept {}
void populateAdvised(char*, size_t, char*, char*) noexcept {}
void adviseBuffer(void*, size_t) noexcept {}

#endif

} // namespace hugepages
