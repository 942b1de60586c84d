// What a rebuild (Space, S, P) costs the viewer with its mapping views on, against today's
// rebuild, timed in turns in the same run: the default mapping's mesh alone (no view: nothing
// is measured), another mapping's mesh with its cell metrics (the overlay's mapping line and
// the comparison labels), and the same with the area view's vertex colours. The counter
// "over_rebuild" is the ratio of the median times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "AreaColours.h"
#include "CellMetrics.h"
#include "Cubesphere.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double todaysRebuild(int s, bool smooth)
{
    const auto start = std::chrono::steady_clock::now();
    const Cubesphere mesh(1.0f, s, smooth);
    benchmark::DoNotOptimize(mesh.getInterleavedVertices());
    return secondsSince(start);
}

double rebuildWithViews(int s, bool smooth, bool areaView)
{
    const auto start = std::chrono::steady_clock::now();
    const Cubesphere mesh(1.0f, s, smooth, Projection::Cube);
    const CellMetrics metrics = measureCells(Projection::Cube, s);
    benchmark::DoNotOptimize(metrics.areaRatio);
    if (areaView) {
        const VertexColours colours = areaVertexColours(mesh, metrics);
        benchmark::DoNotOptimize(colours.data());
    }
    return secondsSince(start);
}

// Arguments: subdivision, smooth (1) or flat (0), area view (1) or only the metrics (0).
void BM_ViewerRebuild(benchmark::State& state)
{
    const int s = int(state.range(0));
    const bool smooth = state.range(1) != 0, areaView = state.range(2) != 0;
    std::vector<double> withViews, today;
    for (auto _ : state) {
        const bool todayFirst = withViews.size() % 2 == 0;
        if (todayFirst)
            today.push_back(todaysRebuild(s, smooth));
        withViews.push_back(rebuildWithViews(s, smooth, areaView));
        if (!todayFirst)
            today.push_back(todaysRebuild(s, smooth));
        state.SetIterationTime(withViews.back());
    }
    state.counters["over_rebuild"] = median(withViews) / median(today);
    state.counters["today_ms"] = median(today) * 1e3;
}

// The smallest size keeps the smoke test's filter "/40/" matching.
BENCHMARK(BM_ViewerRebuild)
    ->ArgsProduct({{40, 1000}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
