// The main() of the benchmarks that measure large allocations against fresh memory.

#include <benchmark/benchmark.h>
#include <malloc.h>

int main(int argc, char** argv)
{
    // glibc raises its mmap threshold after the first large free, so that later iterations
    // would reuse warm heap pages; a fixed threshold gives every iteration fresh pages for its
    // large blocks, as a first decode or build gets.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
