// What the mesh-build benchmarks need to judge huge pages: the kernel's counters of huge-page
// faults and compaction, the memory conditions a build may meet (huge pages plentiful, or
// scarce after a large allocation was freed or while memory is fragmented), and the baseline
// of allocating and first touching the same bytes in ordinary pages. Linux only: elsewhere the
// counters read as zero and the conditions do nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace PageConditions {

// The /proc/vmstat counters that tell where a slow build's faults went.
struct VmCounters
{
    long long thpFaultAlloc = 0, thpFaultFallback = 0, compactStall = 0, compactFail = 0;

    static VmCounters now()
    {
        VmCounters counters;
        FILE* vmstat = std::fopen("/proc/vmstat", "r");
        char name[64];
        long long value;
        while (vmstat && std::fscanf(vmstat, "%63s %lld", name, &value) == 2) {
            if (std::strcmp(name, "thp_fault_alloc") == 0)
                counters.thpFaultAlloc = value;
            else if (std::strcmp(name, "thp_fault_fallback") == 0)
                counters.thpFaultFallback = value;
            else if (std::strcmp(name, "compact_stall") == 0)
                counters.compactStall = value;
            else if (std::strcmp(name, "compact_fail") == 0)
                counters.compactFail = value;
        }
        if (vmstat)
            std::fclose(vmstat);
        return counters;
    }

    VmCounters operator-(const VmCounters& before) const
    {
        VmCounters d;
        d.thpFaultAlloc = thpFaultAlloc - before.thpFaultAlloc;
        d.thpFaultFallback = thpFaultFallback - before.thpFaultFallback;
        d.compactStall = compactStall - before.compactStall;
        d.compactFail = compactFail - before.compactFail;
        return d;
    }
};

enum class Condition {
    Plentiful,  // memory as the machine has it
    AfterLarge, // right after 2 GiB were allocated, touched and freed
    Fragmented, // while every other 4 KiB page of 2 GiB is held
    AfterHuge,  // right after 2 GiB in huge pages were allocated, touched and freed
};

inline const char* nameOf(Condition condition)
{
    switch (condition) {
    case Condition::Plentiful: return "plentiful";
    case Condition::AfterLarge: return "after-large";
    case Condition::Fragmented: return "fragmented";
    case Condition::AfterHuge: return "after-huge";
    }
    return "";
}

inline bool parse(const char* name, Condition& condition)
{
    for (Condition c :
         {Condition::Plentiful, Condition::AfterLarge, Condition::Fragmented, Condition::AfterHuge})
        if (std::strcmp(name, nameOf(c)) == 0) {
            condition = c;
            return true;
        }
    return false;
}

// Holds memory in the state of a condition for as long as it lives.
class MemoryState
{
public:
    static constexpr size_t BYTES = size_t(2) << 30;

    explicit MemoryState(Condition condition)
    {
#if defined(__linux__)
        if (condition == Condition::Plentiful)
            return;
        char* block = static_cast<char*>(
            mmap(nullptr, BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (block == MAP_FAILED)
            return;
        // 4 KiB pages, each from wherever the kernel has one; or huge pages, which leaves 2 MiB
        // blocks that have just been in use, where a virtual machine's are fast to fault in again.
        madvise(block, BYTES, condition == Condition::AfterHuge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        std::memset(block, 1, BYTES);
        if (condition == Condition::AfterLarge || condition == Condition::AfterHuge) {
            munmap(block, BYTES);
            return;
        }
        // Giving back every other page leaves 2 GiB where no 2 MiB block is free.
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        for (size_t offset = page; offset < BYTES; offset += 2 * page)
            madvise(block + offset, page, MADV_DONTNEED);
        held = block;
#else
        (void)condition;
#endif
    }
    ~MemoryState()
    {
#if defined(__linux__)
        if (held)
            munmap(held, BYTES);
#endif
    }
    MemoryState(const MemoryState&) = delete;
    MemoryState& operator=(const MemoryState&) = delete;

private:
    char* held = nullptr;
};

// Seconds to allocate each block with malloc and write it once, in ordinary 4 KiB pages: what
// any build of arrays of these sizes must pay at least. The blocks are freed after the clock
// stops.
inline double allocateAndTouchSeconds(const std::vector<size_t>& blockBytes)
{
    std::vector<void*> blocks;
    const auto start = std::chrono::steady_clock::now();
    for (size_t bytes : blockBytes) {
        void* block = std::malloc(bytes);
        if (!block)
            std::abort();
        std::memset(block, 1, bytes);
        asm volatile("" : : "r"(block) : "memory"); // the writes must happen, though none is read
        blocks.push_back(block);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (void* block : blocks)
        std::free(block);
    return seconds;
}

} // namespace PageConditions
