#include "AreaColours.h"

#include <cmath>

#include "CellMetrics.h"
#include "Cubesphere.h"

const char* const AREA_SCALE_TEXT = "-1 ... +1: half ... twice the mean";

const std::array<Rgb8, AREA_COLOUR_STOP_COUNT>& areaColourStops()
{
    static const std::array<Rgb8, AREA_COLOUR_STOP_COUNT> stops = {{{5, 48, 97},
                                                                    {33, 102, 172},
                                                                    {67, 147, 195},
                                                                    {146, 197, 222},
                                                                    {209, 229, 240},
                                                                    {247, 247, 247},
                                                                    {253, 219, 199},
                                                                    {244, 165, 130},
                                                                    {214, 96, 77},
                                                                    {178, 24, 43},
                                                                    {103, 0, 31}}};
    return stops;
}

Rgb8 areaColour(double log2Ratio)
{
    const std::array<Rgb8, AREA_COLOUR_STOP_COUNT>& stops = areaColourStops();
    const int last = AREA_COLOUR_STOP_COUNT - 1;
    const double position = (log2Ratio / AREA_SCALE_LOG2 + 1) / 2 * last;
    if (!(position > 0)) // NaN too: a degenerate cell shows as the smallest
        return stops.front();
    if (position >= last)
        return stops.back();
    const int low = int(position);
    const double f = position - low;
    Rgb8 colour;
    for (int c = 0; c < 3; ++c)
        colour[c] = (unsigned char)(stops[low][c] + (stops[low + 1][c] - stops[low][c]) * f + 0.5);
    return colour;
}

namespace {

void put(std::vector<unsigned char>& colours, size_t vertex, const Rgb8& colour)
{
    unsigned char* out = &colours[4 * vertex];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = 255;
}

// log2 of each cell's area over the mean, computed where it is used: at a large subdivision
// an array of them would cost more in fresh pages than the logarithms do.
class CellValues
{
public:
    explicit CellValues(const CellMetrics& metrics) : metrics(metrics) {}
    double operator()(size_t cell) const
    {
        return std::log2(metrics.cellAreas[cell] / metrics.meanArea);
    }
    size_t size() const { return metrics.cellAreas.size(); }

private:
    const CellMetrics& metrics;
};

// A smooth mesh's grid points: each the mean of the values of the cells it is a corner of. A
// cell's six indices are two triangles on one diagonal: the first names three corners, the
// second the fourth and two of those again.
std::vector<float> meanOverCells(const Cubesphere& mesh, const CellValues& cellValues)
{
    std::vector<float> sums(mesh.getVertexCount(), 0.0f);
    std::vector<unsigned char> counts(mesh.getVertexCount(), 0);
    const unsigned int* indices = mesh.getIndices();
    for (size_t cell = 0; cell < cellValues.size(); ++cell) {
        const unsigned int* corners = indices + 6 * cell;
        const float value = float(cellValues(cell));
        for (int i = 0; i < 6; ++i) {
            const bool again = i >= 3 && (corners[i] == corners[0] || corners[i] == corners[1] ||
                                          corners[i] == corners[2]);
            if (again)
                continue;
            sums[corners[i]] += value;
            ++counts[corners[i]];
        }
    }
    for (size_t v = 0; v < sums.size(); ++v)
        if (counts[v])
            sums[v] /= counts[v];
    return sums;
}

} // namespace

std::vector<unsigned char> areaVertexColours(const Cubesphere& mesh, const CellMetrics& metrics)
{
    const CellValues cellValues(metrics);
    const size_t cellCount = cellValues.size();
    if (cellCount * 6 != mesh.getIndexCount())
        return {};

    std::vector<unsigned char> colours(4 * size_t(mesh.getVertexCount()));
    if (mesh.getSmooth()) {
        const std::vector<float> vertexValues = meanOverCells(mesh, cellValues);
        for (size_t v = 0; v < vertexValues.size(); ++v)
            put(colours, v, areaColour(vertexValues[v]));
        return colours;
    }
    // a flat mesh's cell k is vertices 4k to 4k + 3
    for (size_t cell = 0; cell < cellCount; ++cell) {
        const Rgb8 colour = areaColour(cellValues(cell));
        for (size_t corner = 0; corner < 4; ++corner)
            put(colours, 4 * cell + corner, colour);
    }
    return colours;
}
