#include "AreaColours.h"

#include <cmath>
#include <thread>

#include "CellMetrics.h"
#include "Cubesphere.h"
#include "FaceSet.h"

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

// log2 of a cell's area over the mean.
double cellValue(const CellMetrics& metrics, size_t cell)
{
    return std::log2(metrics.cellAreas[cell] / metrics.meanArea);
}

// The cells and vertices of one face: a sixth of each array.
struct FaceRange
{
    size_t firstCell, cellCount, firstVertex, vertexCount;
};

// A smooth mesh's grid points of one face, each the mean of the values of the cells it is a
// corner of. A cell's six indices are two triangles on one diagonal: the first names three
// corners, the second the fourth and two of those again.
void colourGridPoints(const Cubesphere& mesh, const CellMetrics& metrics, const FaceRange& face,
                      std::vector<unsigned char>& colours)
{
    std::vector<float> sums(face.vertexCount, 0.0f);
    std::vector<unsigned char> counts(face.vertexCount, 0);
    for (size_t cell = face.firstCell; cell < face.firstCell + face.cellCount; ++cell) {
        const unsigned int* corners = mesh.getIndices() + 6 * cell;
        const float value = float(cellValue(metrics, cell));
        for (int i = 0; i < 6; ++i) {
            const bool again = i >= 3 && (corners[i] == corners[0] || corners[i] == corners[1] ||
                                          corners[i] == corners[2]);
            if (again)
                continue;
            sums[corners[i] - face.firstVertex] += value;
            ++counts[corners[i] - face.firstVertex];
        }
    }
    for (size_t v = 0; v < face.vertexCount; ++v)
        put(colours, face.firstVertex + v, areaColour(counts[v] ? sums[v] / counts[v] : 0.0));
}

// A flat mesh's cell k is vertices 4k to 4k + 3.
void colourCells(const CellMetrics& metrics, const FaceRange& face,
                 std::vector<unsigned char>& colours)
{
    for (size_t cell = face.firstCell; cell < face.firstCell + face.cellCount; ++cell) {
        const Rgb8 colour = areaColour(cellValue(metrics, cell));
        for (size_t corner = 0; corner < 4; ++corner)
            put(colours, 4 * cell + corner, colour);
    }
}

// No face shares a vertex with another, so the faces are coloured side by side, a thread each
// (one after the other in the page, which is built without threads).
template <typename ColourFace> void forEachFace(ColourFace colourFace)
{
#ifdef __EMSCRIPTEN__
    for (int face = 0; face < faceset::FACE_COUNT; ++face)
        colourFace(face);
#else
    std::vector<std::thread> workers;
    for (int face = 1; face < faceset::FACE_COUNT; ++face)
        workers.emplace_back(colourFace, face);
    colourFace(0);
    for (std::thread& worker : workers)
        worker.join();
#endif
}

} // namespace

std::vector<unsigned char> areaVertexColours(const Cubesphere& mesh, const CellMetrics& metrics)
{
    const size_t cellCount = metrics.cellAreas.size();
    if (cellCount * 6 != mesh.getIndexCount())
        return {};

    std::vector<unsigned char> colours(4 * size_t(mesh.getVertexCount()));
    const size_t faceCells = cellCount / faceset::FACE_COUNT;
    const size_t faceVertices = mesh.getVertexCount() / faceset::FACE_COUNT;
    forEachFace([&](int index) {
        const FaceRange face{index * faceCells, faceCells, index * faceVertices, faceVertices};
        if (mesh.getSmooth())
            colourGridPoints(mesh, metrics, face, colours);
        else
            colourCells(metrics, face, colours);
    });
    return colours;
}
