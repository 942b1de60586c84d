#include "AreaColours.h"

#include <algorithm>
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
        colour[c] =
            (unsigned char)std::lround(stops[low][c] + (stops[low + 1][c] - stops[low][c]) * f);
    return colour;
}

namespace {

// Each cell's log2 ratio added to its four corners: a cell's six indices (two triangles) name
// its four vertices, two of them twice.
void addCellValues(const Cubesphere& mesh, const std::vector<double>& cellValues,
                   std::vector<double>& sums, std::vector<int>& counts)
{
    const unsigned int* indices = mesh.getIndices();
    for (size_t cell = 0; cell < cellValues.size(); ++cell) {
        const unsigned int* corners = indices + 6 * cell;
        for (int i = 0; i < 6; ++i) {
            if (std::find(corners, corners + i, corners[i]) != corners + i)
                continue;
            sums[corners[i]] += cellValues[cell];
            ++counts[corners[i]];
        }
    }
}

} // namespace

std::vector<unsigned char> areaVertexColours(const Cubesphere& mesh, const CellMetrics& metrics)
{
    const size_t cellCount = metrics.cellAreas.size();
    if (cellCount * 6 != mesh.getIndexCount())
        return {};
    std::vector<double> cellValues(cellCount);
    for (size_t cell = 0; cell < cellCount; ++cell)
        cellValues[cell] = std::log2(metrics.cellAreas[cell] / metrics.meanArea);

    const size_t vertexCount = mesh.getVertexCount();
    std::vector<double> sums(vertexCount, 0.0);
    std::vector<int> counts(vertexCount, 0);
    addCellValues(mesh, cellValues, sums, counts);

    std::vector<unsigned char> colours(4 * vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
        const Rgb8 colour = areaColour(counts[v] ? sums[v] / counts[v] : 0.0);
        std::copy(colour.begin(), colour.end(), colours.begin() + 4 * v);
        colours[4 * v + 3] = 255;
    }
    return colours;
}
