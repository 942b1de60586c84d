// Time of the smooth and flat mesh builds, next to the two limits they are judged against:
// allocating and first touching the output bytes, and a warm copy of them.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "Cubesphere.h"

namespace {

// Bytes of every array of a finished mesh: positions, normals, texture coordinates,
// interleaved vertices, triangle and line indices.
struct MeshBytes
{
    size_t arrays[6];
    size_t total() const
    {
        size_t sum = 0;
        for (size_t a : arrays)
            sum += a;
        return sum;
    }
};

size_t vertexCountOf(size_t s, bool smooth)
{
    return smooth ? 6 * (s + 1) * (s + 1) : 24 * s * s;
}

MeshBytes meshBytes(size_t s, bool smooth)
{
    const size_t v = vertexCountOf(s, smooth);
    const size_t f = sizeof(float), u = sizeof(unsigned int);
    return {{3 * v * f, 3 * v * f, 2 * v * f, 8 * v * f, 36 * s * s * u, 24 * s * s * u}};
}

void reportRates(benchmark::State& state, size_t s, bool smooth)
{
    state.SetItemsProcessed((int64_t)(state.iterations() * vertexCountOf(s, smooth)));
    state.SetBytesProcessed((int64_t)(state.iterations() * meshBytes(s, smooth).total()));
}

void buildMesh(benchmark::State& state, bool smooth)
{
    const int s = (int)state.range(0);
    std::optional<Cubesphere> sphere;
    for (auto _ : state) {
        sphere.emplace(1.0f, s, smooth);
        benchmark::DoNotOptimize(sphere->getInterleavedVertices());
        state.PauseTiming(); // releasing the arrays is not part of a build
        sphere.reset();
        state.ResumeTiming();
    }
    reportRates(state, s, smooth);
}

void BM_BuildSmooth(benchmark::State& state)
{
    buildMesh(state, true);
}
void BM_BuildFlat(benchmark::State& state)
{
    buildMesh(state, false);
}

// Fresh pages for every array, each byte written once: what any build must pay at least.
void allocateAndTouch(benchmark::State& state, bool smooth)
{
    const MeshBytes bytes = meshBytes((size_t)state.range(0), smooth);
    for (auto _ : state) {
        void* blocks[6];
        for (int a = 0; a < 6; ++a) {
            blocks[a] = std::malloc(bytes.arrays[a]);
            std::memset(blocks[a], 1, bytes.arrays[a]);
            benchmark::DoNotOptimize(blocks[a]);
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        for (void* block : blocks)
            std::free(block);
        state.ResumeTiming();
    }
    reportRates(state, (size_t)state.range(0), smooth);
}

void BM_AllocateAndTouchSmooth(benchmark::State& state)
{
    allocateAndTouch(state, true);
}
void BM_AllocateAndTouchFlat(benchmark::State& state)
{
    allocateAndTouch(state, false);
}

// The same number of values appended one by one to six empty std::vectors: the cost of the
// arrays' geometric growth alone (each step copies into fresh pages and frees the old block).
void appendToVectors(benchmark::State& state, bool smooth)
{
    const MeshBytes bytes = meshBytes((size_t)state.range(0), smooth);
    for (auto _ : state) {
        std::optional<std::vector<float>> arrays[6];
        for (int a = 0; a < 6; ++a) {
            arrays[a].emplace();
            const size_t count = bytes.arrays[a] / sizeof(float);
            for (size_t i = 0; i < count; ++i)
                arrays[a]->push_back((float)i);
            benchmark::DoNotOptimize(arrays[a]->data());
        }
        state.PauseTiming();
        for (auto& array : arrays)
            array.reset();
        state.ResumeTiming();
    }
    reportRates(state, (size_t)state.range(0), smooth);
}

void BM_VectorAppendSmooth(benchmark::State& state)
{
    appendToVectors(state, true);
}
void BM_VectorAppendFlat(benchmark::State& state)
{
    appendToVectors(state, false);
}

// The same bytes copied between two warm buffers: the cost without page faults.
void warmCopy(benchmark::State& state, bool smooth)
{
    const size_t total = meshBytes((size_t)state.range(0), smooth).total();
    std::vector<char> source(total, 1), target(total, 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), total);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, (size_t)state.range(0), smooth);
}

void BM_WarmMemcpySmooth(benchmark::State& state)
{
    warmCopy(state, true);
}
void BM_WarmMemcpyFlat(benchmark::State& state)
{
    warmCopy(state, false);
}

void subdivisions(benchmark::internal::Benchmark* b)
{
    b->Arg(40)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_BuildSmooth)->Apply(subdivisions);
BENCHMARK(BM_AllocateAndTouchSmooth)->Apply(subdivisions);
BENCHMARK(BM_VectorAppendSmooth)->Apply(subdivisions);
BENCHMARK(BM_WarmMemcpySmooth)->Apply(subdivisions);
BENCHMARK(BM_BuildFlat)->Apply(subdivisions);
BENCHMARK(BM_AllocateAndTouchFlat)->Apply(subdivisions);
BENCHMARK(BM_VectorAppendFlat)->Apply(subdivisions);
BENCHMARK(BM_WarmMemcpyFlat)->Apply(subdivisions);

int main(int argc, char** argv)
{
    // glibc raises its mmap threshold after the first large free, so that later iterations at
    // small sizes would reuse warm heap pages; a fixed threshold gives every iteration of every
    // size fresh pages for its large arrays, as a first build gets.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
