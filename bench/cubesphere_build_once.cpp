// Builds one cube-sphere and prints the bytes of its finished arrays and how far the build
// raised the process's peak resident set (Linux's VmHWM, reset just before the build). A small
// mesh, with one array in a mapping of its own, is built and released first, so that the code
// is already paged in and only the build's own memory is counted, as in a program that has
// built a mesh before. bench_cubesphere's BM_PeakMemory* run it.
// Usage: cubesphere_build_once SUBDIVISION smooth|flat [PROJECTION]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "Cubesphere.h"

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

unsigned long long arrayBytes(const Cubesphere& sphere)
{
    return (unsigned long long)sphere.getVertexSize() + sphere.getNormalSize() +
           sphere.getTexCoordSize() + sphere.getInterleavedVertexSize() + sphere.getIndexSize() +
           sphere.getLineIndexSize();
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Projection> projection =
        argc == 4 ? parseProjection(argv[3]) : Projection::Equiangular;
    if (argc < 3 || argc > 4 || !projection ||
        (std::strcmp(argv[2], "smooth") != 0 && std::strcmp(argv[2], "flat") != 0)) {
        std::cerr << "usage: " << argv[0] << " SUBDIVISION smooth|flat [PROJECTION]\n";
        return 2;
    }
    const bool smooth = std::strcmp(argv[2], "smooth") == 0;
    {
        const Cubesphere warmUp(1.0f, 16, smooth, *projection);
    }

    const bool peakWasReset = resetPeak();
    const long long before = statusKilobytes("VmRSS:");
    const Cubesphere sphere(1.0f, std::atoi(argv[1]), smooth, *projection);
    const long long peak = statusKilobytes("VmHWM:");

    const unsigned long long bytes = arrayBytes(sphere);
    std::cout << "array bytes: " << bytes << " (" << bytes / (1024 * 1024) << " MiB)\n";
    if (peakWasReset && before >= 0 && peak >= 0)
        std::cout << "peak rise: " << (peak - before) * 1024 << " bytes" << std::endl;
    return 0;
}
