#include "AreaColours.h"

#include <cmath>
#include <cstring>

#include "CellMetrics.h"
#include "Cubesphere.h"
#include "FaceSet.h"
#include "ParallelBands.h"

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

// Starting a thread costs about as much as colouring some thousands of cells.
const size_t CELLS_PER_THREAD = 16384;

void put(unsigned char* colours, size_t vertex, const Rgb8& colour)
{
    unsigned char* out = colours + 4 * vertex;
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = 255;
}

// log2 of a cell's area over the mean.
double cellValue(const CellMetrics& metrics, size_t cell)
{
    return std::log2(metrics.cellAreas[cell] / metrics.meanArea);
}

// Cells (i, j) of rows [firstRow, endRow) of the first face, s to a row: a flat mesh's cell k
// is vertices 4k to 4k + 3.
void colourCells(const CellMetrics& metrics, unsigned int s, unsigned int firstRow,
                 unsigned int endRow, unsigned char* colours)
{
    for (size_t cell = (size_t)firstRow * s; cell < (size_t)endRow * s; ++cell) {
        const Rgb8 colour = areaColour(cellValue(metrics, cell));
        for (size_t corner = 0; corner < 4; ++corner)
            put(colours, 4 * cell + corner, colour);
    }
}

// A smooth mesh's grid points (i, j) of rows [firstRow, endRow) of the first face, s + 1 to a
// row, each the mean of the values of the cells it is a corner of: cells (i - 1, j - 1),
// (i - 1, j), (i, j - 1) and (i, j), those that exist, summed in that order.
void colourGridPoints(const std::vector<float>& cellValues, unsigned int s, unsigned int firstRow,
                      unsigned int endRow, unsigned char* colours)
{
    const unsigned int n = s + 1;
    for (unsigned int i = firstRow; i < endRow; ++i)
        for (unsigned int j = 0; j < n; ++j) {
            float sum = 0.0f;
            int count = 0;
            for (const unsigned int row : {i - 1, i})
                for (const unsigned int column : {j - 1, j})
                    if (row < s && column < s) { // i - 1 and j - 1 wrap around at 0
                        sum += cellValues[(size_t)row * s + column];
                        ++count;
                    }
            put(colours, (size_t)i * n + j, areaColour(sum / float(count)));
        }
}

// The first face's cell values in single precision, as their means are taken.
std::vector<float> firstFaceCellValues(const CellMetrics& metrics, unsigned int s,
                                       unsigned int threads)
{
    std::vector<float> values((size_t)s * s);
    inBands(s, threads, [&](unsigned int, unsigned int first, unsigned int end) {
        for (size_t cell = (size_t)first * s; cell < (size_t)end * s; ++cell)
            values[cell] = float(cellValue(metrics, cell));
    });
    return values;
}

// Every face holds the first face's cells in the same order, with the same areas, and shares
// no vertex with another: the first face's colours are worked out and copied to the others,
// a thread each.
void copyFirstFace(unsigned char* colours, size_t faceBytes)
{
    const unsigned int others = faceset::FACE_COUNT - 1;
    inBands(others, bandThreadCount(others, 1, 1, others),
            [&](unsigned int, unsigned int first, unsigned int end) {
                for (unsigned int face = first + 1; face <= end; ++face)
                    std::memcpy(colours + face * faceBytes, colours, faceBytes);
            });
}

} // namespace

VertexColours areaVertexColours(const Cubesphere& mesh, const CellMetrics& metrics)
{
    const size_t cellCount = metrics.cellAreas.size();
    if (cellCount * 6 != mesh.getIndexCount())
        return {};

    const unsigned int s = (unsigned int)mesh.getSubdivision();
    const size_t faceVertices = mesh.getVertexCount() / faceset::FACE_COUNT;
    VertexColours colours(4 * size_t(mesh.getVertexCount()));
    const unsigned int threads =
        bandThreadCount(0, cellCount / faceset::FACE_COUNT, CELLS_PER_THREAD, s);
    if (mesh.getSmooth()) {
        const std::vector<float> values = firstFaceCellValues(metrics, s, threads);
        inBands(s + 1, threads, [&](unsigned int, unsigned int first, unsigned int end) {
            colourGridPoints(values, s, first, end, colours.data());
        });
    } else {
        inBands(s, threads, [&](unsigned int, unsigned int first, unsigned int end) {
            colourCells(metrics, s, first, end, colours.data());
        });
    }
    copyFirstFace(colours.data(), 4 * faceVertices);
    return colours;
}
