// Time of the smooth and flat mesh builds, next to the limits they are judged against:
// allocating and first touching the output bytes, a warm copy of them, and the common
// cube-sphere recipe of another library per vertex; each projection's build and cell metrics
// against the equi-angular build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CellMetrics.h"
#include "Cubesphere.h"
#include "HelperThreads.h"
#include "PageConditions.h"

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

// What cubesphere_build_once does before its build, once per process: a small build pages the
// code in and the helper threads are started, so that the first repetition, like the fresh
// processes, measures the build and not the program's start.
void warmUpOnce()
{
    static const bool done = [] {
        const Cubesphere warmUp(1.0f, 16, true);
        startHelpers();
        return true;
    }();
    (void)done;
}

// One build against allocating and touching its bytes in ordinary pages, in turns, under a
// memory condition (range 1): each repetition is one build, so that a slow one is seen, not
// averaged away, and the statistic "max" of "build_over_touch" is the worst repetition. The
// counters are the kernel's huge-page faults, fallbacks and compaction stalls over the build.
void buildOverAllocateAndTouch(benchmark::State& state, bool smooth)
{
    warmUpOnce();
    const int s = (int)state.range(0);
    const auto condition = PageConditions::Condition(state.range(1));
    const MeshBytes bytes = meshBytes((size_t)s, smooth);
    const std::vector<size_t> blocks(bytes.arrays, bytes.arrays + 6);
    double buildSeconds = 0, touchSeconds = 0;
    PageConditions::VmCounters added;
    for (auto _ : state) {
        const PageConditions::MemoryState memory(condition);
        const auto before = PageConditions::VmCounters::now();
        const auto start = std::chrono::steady_clock::now();
        std::optional<Cubesphere> sphere(std::in_place, 1.0f, s, smooth);
        benchmark::DoNotOptimize(sphere->getInterleavedVertices());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        added = PageConditions::VmCounters::now() - before;
        sphere.reset();
        touchSeconds = PageConditions::allocateAndTouchSeconds(blocks);
        buildSeconds = seconds;
        state.SetIterationTime(seconds);
    }
    state.SetLabel(PageConditions::nameOf(condition));
    state.counters["build_over_touch"] = buildSeconds / touchSeconds;
    state.counters["touch_ms"] = touchSeconds * 1e3;
    state.counters["thp_faults"] = (double)added.thpFaultAlloc;
    state.counters["thp_fallbacks"] = (double)added.thpFaultFallback;
    state.counters["compact_stalls"] = (double)added.compactStall;
}

void BM_BuildOverAllocateAndTouchSmooth(benchmark::State& state)
{
    buildOverAllocateAndTouch(state, true);
}
void BM_BuildOverAllocateAndTouchFlat(benchmark::State& state)
{
    buildOverAllocateAndTouch(state, false);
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

// The usual cube-sphere recipe of three.js, ported line for line to C++ as the baseline per
// vertex: a box of s x s x s segments (its BoxGeometry: growable arrays of numbers, then typed
// copies of them), every position normalised and scaled to the radius, then the normals
// recomputed from the triangles (computeVertexNormals). Arithmetic in double, as JavaScript's;
// storage in float, as its typed arrays. It makes no interleaved array and no wire-frame.
struct RecipeMesh
{
    std::vector<float> positions, normals, uvs;
    std::vector<unsigned int> indices;
};

struct Vector3d
{
    double v[3];
};

void buildPlane(int u, int v, int w, double udir, double vdir, double width, double height,
                double depth, int gridX, int gridY, std::vector<double>& positions,
                std::vector<double>& normals, std::vector<double>& uvs,
                std::vector<unsigned int>& indices)
{
    const unsigned int first = (unsigned int)(positions.size() / 3);
    const double segmentWidth = width / gridX, segmentHeight = height / gridY;
    const int gridX1 = gridX + 1, gridY1 = gridY + 1;
    for (int iy = 0; iy < gridY1; ++iy) {
        const double y = iy * segmentHeight - height / 2;
        for (int ix = 0; ix < gridX1; ++ix) {
            const double x = ix * segmentWidth - width / 2;
            Vector3d vector = {};
            vector.v[u] = x * udir;
            vector.v[v] = y * vdir;
            vector.v[w] = depth / 2;
            positions.insert(positions.end(), vector.v, vector.v + 3);
            vector = {};
            vector.v[w] = depth > 0 ? 1 : -1;
            normals.insert(normals.end(), vector.v, vector.v + 3);
            uvs.push_back((double)ix / gridX);
            uvs.push_back(1 - (double)iy / gridY);
        }
    }
    for (int iy = 0; iy < gridY; ++iy) {
        for (int ix = 0; ix < gridX; ++ix) {
            const unsigned int a = first + ix + gridX1 * iy;
            const unsigned int b = first + ix + gridX1 * (iy + 1);
            const unsigned int c = first + (ix + 1) + gridX1 * (iy + 1);
            const unsigned int d = first + (ix + 1) + gridX1 * iy;
            indices.insert(indices.end(), {a, b, d, b, c, d});
        }
    }
}

void normalise(double* v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int a = 0; a < 3; ++a)
        v[a] /= length ? length : 1;
}

void computeVertexNormals(RecipeMesh& mesh)
{
    std::fill(mesh.normals.begin(), mesh.normals.end(), 0.0f);
    const float* p = mesh.positions.data();
    float* n = mesh.normals.data();
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const unsigned int ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
        double cb[3], ab[3], cross[3];
        for (int a = 0; a < 3; ++a) {
            cb[a] = (double)p[3 * ic + a] - p[3 * ib + a];
            ab[a] = (double)p[3 * ia + a] - p[3 * ib + a];
        }
        cross[0] = cb[1] * ab[2] - cb[2] * ab[1];
        cross[1] = cb[2] * ab[0] - cb[0] * ab[2];
        cross[2] = cb[0] * ab[1] - cb[1] * ab[0];
        for (unsigned int i : {ia, ib, ic})
            for (int a = 0; a < 3; ++a)
                n[3 * i + a] = (float)(n[3 * i + a] + cross[a]);
    }
    for (size_t i = 0; i < mesh.normals.size(); i += 3) {
        double normal[3] = {n[i], n[i + 1], n[i + 2]};
        normalise(normal);
        for (int a = 0; a < 3; ++a)
            n[i + a] = (float)normal[a];
    }
}

RecipeMesh buildRecipeSphere(float radius, int s)
{
    std::vector<double> positions, normals, uvs;
    std::vector<unsigned int> indices;
    const int X = 0, Y = 1, Z = 2;
    buildPlane(Z, Y, X, -1, -1, 1, 1, 1, s, s, positions, normals, uvs, indices);  // +x
    buildPlane(Z, Y, X, 1, -1, 1, 1, -1, s, s, positions, normals, uvs, indices);  // -x
    buildPlane(X, Z, Y, 1, 1, 1, 1, 1, s, s, positions, normals, uvs, indices);    // +y
    buildPlane(X, Z, Y, 1, -1, 1, 1, -1, s, s, positions, normals, uvs, indices);  // -y
    buildPlane(X, Y, Z, 1, -1, 1, 1, 1, s, s, positions, normals, uvs, indices);   // +z
    buildPlane(X, Y, Z, -1, -1, 1, 1, -1, s, s, positions, normals, uvs, indices); // -z

    RecipeMesh mesh;
    mesh.positions.assign(positions.begin(), positions.end());
    mesh.normals.assign(normals.begin(), normals.end());
    mesh.uvs.assign(uvs.begin(), uvs.end());
    mesh.indices = std::move(indices);
    for (size_t i = 0; i < mesh.positions.size(); i += 3) {
        double v[3] = {mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]};
        normalise(v);
        for (int a = 0; a < 3; ++a)
            mesh.positions[i + a] = (float)(v[a] * radius);
    }
    computeVertexNormals(mesh);
    return mesh;
}

// Reported per vertex of the recipe's mesh, which has the smooth mesh's vertex count.
void BM_ThreeJsRecipe(benchmark::State& state)
{
    const int s = (int)state.range(0);
    std::optional<RecipeMesh> mesh;
    for (auto _ : state) {
        mesh.emplace(buildRecipeSphere(1.0f, s));
        benchmark::DoNotOptimize(mesh->normals.data());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * vertexCountOf((size_t)s, true)));
}

// The same recipe run by three.js itself in node (bench/threejs_recipe.mjs), the figure the
// per-vertex target was first set against; each iteration is one build timed inside node, after
// its JIT has settled. Skipped where node or the test tools' three.js is missing.
void BM_ThreeJsRecipeInNode(benchmark::State& state)
{
    const int s = (int)state.range(0);
    const std::string command = std::string("node ") + THREEJS_RECIPE_SCRIPT + " " +
                                THREEJS_MODULE + " " + std::to_string(s) + " " +
                                std::to_string(state.max_iterations) + " 2>/dev/null";
    FILE* node = popen(command.c_str(), "r");
    std::vector<double> milliseconds;
    long long vertices = 0;
    if (node) {
        if (fscanf(node, "%lld", &vertices) == 1) {
            double ms;
            while (fscanf(node, "%lf", &ms) == 1)
                milliseconds.push_back(ms);
        }
        pclose(node);
    }
    if (milliseconds.size() != size_t(state.max_iterations)) {
        state.SkipWithError("needs node and three.js (scripts/install-deps.sh test)");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(milliseconds[next++] / 1e3);
    state.SetItemsProcessed((int64_t)(state.iterations() * vertices));
}

// Peak memory of one build against the bytes of its finished arrays: each iteration runs
// cubesphere_build_once, a fresh process that reports how far the build raised its peak
// resident set, so that no heap left by another build is reused. The counter
// "peak_over_arrays" (the median of the iterations) is the figure; the time is the runs'.
void peakMemory(benchmark::State& state, bool smooth, const std::string& projection = "")
{
    const int s = (int)state.range(0);
    const std::string command = std::string(BUILD_ONCE_PROGRAM) + " " + std::to_string(s) +
                                (smooth ? " smooth" : " flat") + projection;
    std::vector<double> ratios;
    unsigned long long arrays = 0;
    for (auto _ : state) {
        FILE* run = popen(command.c_str(), "r");
        unsigned long long rise = 0;
        const bool read =
            run && fscanf(run, "array bytes: %llu (%*[^)]) peak rise: %llu", &arrays, &rise) == 2;
        if (run)
            pclose(run);
        if (!read || arrays == 0) {
            state.SkipWithError("needs Linux's /proc/self/clear_refs and VmHWM");
            return;
        }
        ratios.push_back((double)rise / (double)arrays);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["peak_over_arrays"] = ratios[ratios.size() / 2];
    state.counters["arrays_MB"] = (double)arrays / 1e6;
}

void BM_PeakMemorySmooth(benchmark::State& state)
{
    peakMemory(state, true);
}
void BM_PeakMemoryFlat(benchmark::State& state)
{
    peakMemory(state, false);
}

// ---- projections ----

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timedBuild(int s, bool smooth, Projection projection)
{
    const auto start = std::chrono::steady_clock::now();
    auto sphere = std::make_unique<Cubesphere>(1.0f, s, smooth, projection);
    benchmark::DoNotOptimize(sphere->getInterleavedVertices());
    const double seconds = secondsSince(start);
    sphere.reset(); // releasing the arrays is not part of a build
    return seconds;
}

// Arguments: subdivision, projection (its place in PROJECTIONS), smooth.
Projection projectionArgument(benchmark::State& state)
{
    const Projection projection = PROJECTIONS[(size_t)state.range(1)];
    state.SetLabel(projectionName(projection));
    return projection;
}

// A projection's build and the equi-angular build of the same mesh in turns, the first of the
// two alternating, so that the machine's load and the pages freed by the other build reach
// both alike. The time is the projection's; "over_equiangular" is the ratio of the medians.
void BM_ProjectionBuild(benchmark::State& state)
{
    const int s = (int)state.range(0);
    const Projection projection = projectionArgument(state);
    const bool smooth = state.range(2) != 0;
    std::vector<double> projected, baseline;
    for (auto _ : state) {
        const bool baselineFirst = projected.size() % 2 == 0;
        if (baselineFirst)
            baseline.push_back(timedBuild(s, smooth, Projection::Equiangular));
        projected.push_back(timedBuild(s, smooth, projection));
        if (!baselineFirst)
            baseline.push_back(timedBuild(s, smooth, Projection::Equiangular));
        state.SetIterationTime(projected.back());
    }
    state.counters["over_equiangular"] = median(projected) / median(baseline);
    state.counters["equiangular_ms"] = median(baseline) * 1e3;
}

// The cell metrics of a projection's grid, timed against the smooth build of the same mesh in
// turns; the counters are the figures the README tabulates and "over_build", the ratio of the
// median times.
void BM_CellMetrics(benchmark::State& state)
{
    const int s = (int)state.range(0);
    const Projection projection = projectionArgument(state);
    std::vector<double> measuring, building;
    CellMetrics metrics;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        metrics = measureCells(projection, s);
        benchmark::DoNotOptimize(metrics.cellAreas.data());
        measuring.push_back(secondsSince(start));
        state.SetIterationTime(measuring.back());
        building.push_back(timedBuild(s, true, projection));
    }
    state.counters["over_build"] = median(measuring) / median(building);
    state.counters["area"] = metrics.areaRatio;
    state.counters["edge"] = metrics.edgeRatio;
    state.counters["diagonal"] = metrics.diagonalRatio;
    state.counters["angle_deg"] = metrics.maxAngleDeviationDegrees;
    state.counters["block_area"] = metrics.blockAreaRatio;
}

void BM_PeakMemoryProjection(benchmark::State& state)
{
    const Projection projection = projectionArgument(state);
    peakMemory(state, state.range(2) != 0, std::string(" ") + projectionName(projection));
}

// Every projection at each size, smooth and flat; the smallest size keeps the smoke test's
// filter "/40/" matching them.
void projectionBuilds(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{40, 256, 1024}, {0, 1, 2, 3, 4}, {1, 0}})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

void projectionMetrics(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{40, 64, 256, 1024}, {0, 1, 2, 3, 4}})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

void projectionPeakMemory(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{256, 1024}, {0, 1, 2, 3, 4}, {1, 0}})
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
}

// The same comparison as buildOverAllocateAndTouch with each build in a fresh process
// (cubesphere_build_once), as a program's first build meets it: "worst_build_over_touch" is the
// slowest of the iterations, with that run's huge-page counters beside it.
void buildInFreshProcess(benchmark::State& state, bool smooth)
{
    const int s = (int)state.range(0);
    const auto condition = PageConditions::Condition(state.range(1));
    const std::string command = std::string(BUILD_ONCE_PROGRAM) + " " + std::to_string(s) +
                                (smooth ? " smooth " : " flat ") +
                                PageConditions::nameOf(condition);
    std::vector<double> ratios;
    double worst = 0;
    long long worstFaults = 0, worstFallbacks = 0, worstStalls = 0;
    for (auto _ : state) {
        FILE* run = popen(command.c_str(), "r");
        double build = 0, touch = 0;
        long long faults = 0, fallbacks = 0, stalls = 0;
        char line[256];
        while (run && std::fgets(line, sizeof line, run)) {
            std::sscanf(line, "build seconds: %lf", &build);
            std::sscanf(line, "allocate and touch seconds: %lf", &touch);
            std::sscanf(line, "huge-page faults: %lld, fallbacks: %lld, compaction stalls: %lld",
                        &faults, &fallbacks, &stalls);
        }
        if (run)
            pclose(run);
        if (build <= 0 || touch <= 0) {
            state.SkipWithError("cubesphere_build_once gave no times");
            return;
        }
        state.SetIterationTime(build);
        ratios.push_back(build / touch);
        if (build / touch > worst) {
            worst = build / touch;
            worstFaults = faults, worstFallbacks = fallbacks, worstStalls = stalls;
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.SetLabel(PageConditions::nameOf(condition));
    state.counters["median_build_over_touch"] = ratios[ratios.size() / 2];
    state.counters["worst_build_over_touch"] = worst;
    state.counters["worst_thp_faults"] = (double)worstFaults;
    state.counters["worst_thp_fallbacks"] = (double)worstFallbacks;
    state.counters["worst_compact_stalls"] = (double)worstStalls;
}

void BM_BuildInFreshProcessSmooth(benchmark::State& state)
{
    buildInFreshProcess(state, true);
}
void BM_BuildInFreshProcessFlat(benchmark::State& state)
{
    buildInFreshProcess(state, false);
}

void subdivisions(benchmark::internal::Benchmark* b)
{
    b->Arg(40)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The two sizes of the huge-page target under each memory condition (the second argument,
// PageConditions::Condition), and the smallest mesh plentiful for the smoke test; one build a
// repetition, five repetitions.
void pageConditions(benchmark::internal::Benchmark* b)
{
    b->Args({40, 0});
    for (int s : {256, 1024})
        for (int condition = 0; condition < 4; ++condition)
            b->Args({s, condition});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

double worstOf(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

void oneBuildARepetition(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(5)->ComputeStatistics("max", worstOf);
}

// From small meshes, where the allocator's own pages weigh most, to the largest.
void peakMemorySubdivisions(benchmark::internal::Benchmark* b)
{
    b->DenseRange(20, 200, 20)->Arg(256)->Arg(1024)->Iterations(5)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_BuildSmooth)->Apply(subdivisions);
BENCHMARK(BM_AllocateAndTouchSmooth)->Apply(subdivisions);
BENCHMARK(BM_VectorAppendSmooth)->Apply(subdivisions);

BENCHMARK(BM_WarmMemcpySmooth)->Apply(subdivisions);
BENCHMARK(BM_BuildFlat)->Apply(subdivisions);
BENCHMARK(BM_AllocateAndTouchFlat)->Apply(subdivisions);
BENCHMARK(BM_BuildOverAllocateAndTouchSmooth)->Apply(pageConditions)->Apply(oneBuildARepetition);
BENCHMARK(BM_BuildOverAllocateAndTouchFlat)->Apply(pageConditions)->Apply(oneBuildARepetition);
BENCHMARK(BM_BuildInFreshProcessSmooth)->Apply(pageConditions)->Iterations(5);
BENCHMARK(BM_BuildInFreshProcessFlat)->Apply(pageConditions)->Iterations(5);
BENCHMARK(BM_VectorAppendFlat)->Apply(subdivisions);
BENCHMARK(BM_WarmMemcpyFlat)->Apply(subdivisions);
BENCHMARK(BM_ThreeJsRecipe)->Apply(subdivisions);
BENCHMARK(BM_PeakMemorySmooth)->Apply(peakMemorySubdivisions);
BENCHMARK(BM_PeakMemoryFlat)->Apply(peakMemorySubdivisions);
BENCHMARK(BM_ProjectionBuild)->Apply(projectionBuilds);
BENCHMARK(BM_CellMetrics)->Apply(projectionMetrics);
BENCHMARK(BM_PeakMemoryProjection)->Apply(projectionPeakMemory);
BENCHMARK(BM_ThreeJsRecipeInNode)
    ->Arg(40)
    ->Arg(256)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
