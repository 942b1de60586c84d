// Huge pages tried off the build's path and booked against ordinary ones. Elsewhere than Linux
// every call does nothing.
#include "HugePages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "ParallelBands.h"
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
// A piece is shared out among at most this many threads, each given at least this many huge
// pages of it: preparing pages scales to about four threads, and a thread takes from 15 µs to
// a few ms to start.
constexpr unsigned int MOST_POPULATING_THREADS = 4;
constexpr size_t HUGE_PAGES_PER_THREAD = 2;

enum State : int { WANTED, TRYING, ORDINARY };
std::atomic<int> state{WANTED};
// What the huge pages of this account have saved against ordinary pages, in nanoseconds: each
// fast one adds, each slow one takes away. It starts with one huge page's credit, since a piece
// that begins a huge page pays for all of it and is credited only for its own bytes; the page's
// later pieces cost next to nothing.
std::atomic<long long> savings{ORDINARY_NS_PER_HUGE_PAGE};
std::atomic<Clock::rep> verdictTime{0}; // Clock ticks of the last verdict; 0 for none yet

// The trial's thread, joined before the next trial and at exit; builds on several threads may
// start an account at once.
struct TrialThread
{
    std::mutex starting;
    std::thread thread;
    ~TrialThread()
    {
        if (thread.joinable())
            thread.join();
    }
} trial;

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

// Whether the account needs no new trial: one is under way, or a verdict is fresh.
bool verdictStands()
{
    return state.load(std::memory_order_relaxed) == TRYING || verdictIsFresh();
}

unsigned int usableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return (unsigned int)std::max(1, CPU_COUNT(&cores));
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

// Nanoseconds the kernel takes to give one fresh huge page, on a mapping of the trial's own. It
// is faulted in by a write rather than populated, so that the build's own mapping calls are not
// held up meanwhile (a fault takes only its own mapping's lock).
long long nanosecondsForOneHugePage()
{
    void* mapped =
        mmap(nullptr, 2 * SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return ORDINARY_NS_PER_HUGE_PAGE;
    char* page = nextHugePageStart(static_cast<char*>(mapped));
    madvise(page, SIZE, MADV_HUGEPAGE);
    const auto start = Clock::now();
    *static_cast<volatile char*>(page) = 1;
    const auto took = Clock::now() - start;
    munmap(mapped, 2 * SIZE);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
}

void tryOneHugePage()
{
    if (nanosecondsForOneHugePage() < ORDINARY_NS_PER_HUGE_PAGE)
        useHugePages();
    else
        useOrdinaryPages();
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

// Makes [from, to) present as the account says now: a huge page at a time while they are wanted,
// in one call otherwise.
void populateAsAccounted(int now, char* from, char* to, BlockAdvice& advice)
{
    switch (now) {
    case WANTED: {
        advice.follow(MADV_HUGEPAGE); // a block mapped during a trial has no advice yet
        const auto start = Clock::now();
        populate(from, to);
        account(size_t(to - from), Clock::now() - start);
        break;
    }
    case ORDINARY:
        advice.follow(MADV_NOHUGEPAGE);
        populate(from, to);
        break;
    default: // trying: the block keeps the advice it was mapped with, none during a trial
        populate(from, to);
    }
}

} // namespace

void startAccount() noexcept
{
    if (verdictStands())
        return;
    if (usableCores() < 2) {
        useHugePages();
        return;
    }
    const std::lock_guard<std::mutex> lock(trial.starting);
    if (verdictStands())
        return; // another thread started a trial first
    if (trial.thread.joinable())
        trial.thread.join(); // done: its verdict is in
    state.store(TRYING, std::memory_order_relaxed);
    try {
        trial.thread = std::thread(tryOneHugePage);
    } catch (const std::system_error&) {
        useHugePages();
    }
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
    // The pieces of [from, to) between 2 MiB boundaries, handed out to the threads.
    char* const firstPage = hugePageStart(from);
    const size_t pieces = size_t(hugePageStart(to - 1) - firstPage) / SIZE + 1;
    const unsigned int threads = (unsigned int)std::max<size_t>(
        1,
        std::min<size_t>({usableCores(), MOST_POPULATING_THREADS, pieces / HUGE_PAGES_PER_THREAD}));
    BlockAdvice advice(range, size);
    std::atomic<size_t> next{0};
    onThreads(threads, [&](unsigned int) {
        for (;;) {
            // One huge page at a time while each is booked; in ordinary pages a thread's share of
            // what is left at once, since fewer, larger calls cost less.
            const int now = state.load(std::memory_order_relaxed);
            const size_t left = pieces - std::min(pieces, next.load(std::memory_order_relaxed));
            const size_t taken = now == WANTED ? 1 : std::max<size_t>(1, left / threads);
            const size_t k = next.fetch_add(taken, std::memory_order_relaxed);
            if (k >= pieces)
                return;
            char* pieceStart = std::max(from, firstPage + k * SIZE);
            char* pieceEnd = std::min(to, firstPage + std::min(pieces, k + taken) * SIZE);
            populateAsAccounted(now, pieceStart, pieceEnd, advice);
        }
    });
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
