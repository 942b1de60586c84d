// Builds one cube-sphere and prints the bytes of its finished arrays, so that the peak memory
// of a build (e.g. from /usr/bin/time -v) can be set against them.
// Usage: cubesphere_build_once SUBDIVISION smooth|flat
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Cubesphere.h"

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "smooth") != 0 && std::strcmp(argv[2], "flat") != 0)) {
        std::cerr << "usage: " << argv[0] << " SUBDIVISION smooth|flat\n";
        return 2;
    }
    const Cubesphere sphere(1.0f, std::atoi(argv[1]), std::strcmp(argv[2], "smooth") == 0);
    const unsigned long long bytes = (unsigned long long)sphere.getVertexSize() +
                                     sphere.getNormalSize() + sphere.getTexCoordSize() +
                                     sphere.getInterleavedVertexSize() + sphere.getIndexSize() +
                                     sphere.getLineIndexSize();
    std::cout << "array bytes: " << bytes << " (" << bytes / (1024 * 1024) << " MiB)" << std::endl;
    return 0;
}
