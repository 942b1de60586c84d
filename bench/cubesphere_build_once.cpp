// Builds one cube-sphere and prints the bytes of its finished arrays, how far the build raised
// the process's peak resident set (Linux's VmHWM, reset just before the build), the build's
// time against allocating and touching the same bytes in ordinary pages (done after the build,
// with the mesh still held, so that both take fresh memory) and the kernel's huge-page counters
// over the build. A small mesh, with one array in a mapping of its own, is built and released
// first and the helper threads are started, so that the code and the threads' stacks are
// already in memory and only the build's own memory is counted, as in a program that has built
// a mesh before. The memory condition (plentiful by default) is set up before the build.
// bench_cubesphere's BM_PeakMemory* and BM_BuildInFreshProcess* run it. Usage:
// cubesphere_build_once SUBDIVISION smooth|flat [plentiful|after-large|fragmented|after-huge]
//            [PROJECTION]  (the last two in either order)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "Cubesphere.h"
#include "HelperThreads.h"
#include "PageConditions.h"

namespace {

long long statusKilobytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long long kilobytes = -1;
    const size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kilobytes = std::atoll(line + length);
    if (status)
        std::fclose(status);
    return kilobytes;
}

bool resetPeak()
{
    FILE* clearRefs = std::fopen("/proc/self/clear_refs", "w");
    return clearRefs && std::fputs("5", clearRefs) >= 0 && std::fclose(clearRefs) == 0;
}

std::vector<size_t> arraySizes(const Cubesphere& sphere)
{
    return {sphere.getVertexSize(),   sphere.getNormalSize(),
            sphere.getTexCoordSize(), sphere.getInterleavedVertexSize(),
            sphere.getIndexSize(),    sphere.getLineIndexSize()};
}

} // namespace

int main(int argc, char** argv)
{
    PageConditions::Condition condition = PageConditions::Condition::Plentiful;
    Projection projection = Projection::Equiangular;
    bool valid = argc >= 3 && argc <= 5 &&
                 (std::strcmp(argv[2], "smooth") == 0 || std::strcmp(argv[2], "flat") == 0);
    for (int i = 3; valid && i < argc; ++i) {
        const std::optional<Projection> named = parseProjection(argv[i]);
        if (named)
            projection = *named;
        else
            valid = PageConditions::parse(argv[i], condition);
    }
    if (!valid) {
        std::cerr << "usage: " << argv[0]
                  << " SUBDIVISION smooth|flat [plentiful|after-large|fragmented|after-huge] "
                     "[PROJECTION]\n";
        return 2;
    }
    const bool smooth = std::strcmp(argv[2], "smooth") == 0;
    {
        const Cubesphere warmUp(1.0f, 16, smooth, projection);
        auto nothing = [] {};
        shareWork(nothing); // the helper threads a larger build shares its work with
    }
    const PageConditions::MemoryState memory(condition);

    const auto counters = PageConditions::VmCounters::now();
    const bool peakWasReset = resetPeak();
    const long long before = statusKilobytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const Cubesphere sphere(1.0f, std::atoi(argv[1]), smooth, projection);
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long peak = statusKilobytes("VmHWM:");
    const auto added = PageConditions::VmCounters::now() - counters;

    const std::vector<size_t> sizes = arraySizes(sphere);
    unsigned long long bytes = 0;
    for (size_t size : sizes)
        bytes += size;
    std::cout << "array bytes: " << bytes << " (" << bytes / (1024 * 1024) << " MiB)\n";
    if (peakWasReset && before >= 0 && peak >= 0)
        std::cout << "peak rise: " << (peak - before) * 1024 << " bytes\n";
    std::cout << "build seconds: " << buildSeconds << "\n"
              << "allocate and touch seconds: " << PageConditions::allocateAndTouchSeconds(sizes)
              << "\n"
              << "huge-page faults: " << added.thpFaultAlloc
              << ", fallbacks: " << added.thpFaultFallback
              << ", compaction stalls: " << added.compactStall << std::endl;
    return 0;
}
