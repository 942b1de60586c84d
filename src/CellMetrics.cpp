// Cell metrics of one face, computed from the projection's points in double precision; the
// other five faces are rotations of it, with the same cells.
#include "CellMetrics.h"

#include "FaceSet.h"
#include "ParallelBands.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using faceset::FACE_COUNT;
const int BLOCK = 8; // cells along each side of a block for blockAreaRatio
const double PI = 3.14159265358979323846;

struct Point
{
    double x, y, z;
};

Point operator-(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point cross(Point a, Point b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The great-circle angle between two unit vectors, from their chord.
double angleOfChord(double chordSquared)
{
    return 2 * std::asin(std::sqrt(chordSquared) / 2);
}

// Area of the spherical triangle of three unit vectors (Van Oosterom and Strackee), with the
// triple product taken of differences so that small triangles keep their precision.
double triangleArea(Point a, Point b, Point c)
{
    const double triple = std::fabs(dot(a, cross(b - a, c - a)));
    return 2 * std::atan2(triple, 1 + dot(a, b) + dot(b, c) + dot(c, a));
}

// |cos| of the angle at corner p between the great circles towards q and r.
double cornerCosine(Point p, Point q, Point r)
{
    const Point toQ = q - p, toR = r - p;
    // The tangents at p: the chords with their part along p removed.
    const Point tq = {toQ.x - dot(toQ, p) * p.x, toQ.y - dot(toQ, p) * p.y,
                      toQ.z - dot(toQ, p) * p.z};
    const Point tr = {toR.x - dot(toR, p) * p.x, toR.y - dot(toR, p) * p.y,
                      toR.z - dot(toR, p) * p.z};
    return std::fabs(dot(tq, tr)) / std::sqrt(dot(tq, tq) * dot(tr, tr));
}

// Every projection is symmetric in both of the face's axes, so the face is measured on the
// quadrant at its top-left corner: the cells of the first (s + 1) / 2 rows and columns and
// their corners. The other three quadrants are mirror images with the same areas, edges and
// angles.
unsigned int quadrantCells(unsigned int s)
{
    return (s + 1) / 2;
}

// Rows [firstRow, endRow) of the quadrant's points, (quadrantCells + 1) to a row.
void computePoints(Projection projection, unsigned int s, unsigned int firstRow,
                   unsigned int endRow, Point* points)
{
    const unsigned int n = quadrantCells(s) + 1;
    for (unsigned int i = firstRow; i < endRow; ++i)
        for (unsigned int j = 0; j < n; ++j) {
            double p[3];
            mapPositiveX(projection, gridCoordinate(i, s), gridCoordinate(j, s), p);
            points[(size_t)i * n + j] = {p[0], p[1], p[2]};
        }
}

// Writes the area of cell (i, j) to it and its mirror images, on every face.
void writeArea(double* areas, unsigned int s, unsigned int i, unsigned int j, double area)
{
    const size_t cellsPerFace = (size_t)s * s;
    const unsigned int mirrorI = s - 1 - i, mirrorJ = s - 1 - j;
    const size_t cells[4] = {(size_t)i * s + j, (size_t)i * s + mirrorJ, (size_t)mirrorI * s + j,
                             (size_t)mirrorI * s + mirrorJ};
    for (int face = 0; face < FACE_COUNT; ++face)
        for (size_t cell : cells)
            areas[face * cellsPerFace + cell] = area;
}

// Extremes over some rows of cells, edges and diagonals as squared chords. Minima and maxima do not
// depend on the order in which the rows are combined, which keeps the figures independent of the
// thread count.
struct Extremes
{
    double minArea = std::numeric_limits<double>::infinity(), maxArea = 0;
    double minEdge = std::numeric_limits<double>::infinity(), maxEdge = 0;
    double minDiagonal = std::numeric_limits<double>::infinity(), maxDiagonal = 0;
    double maxCornerCosine = 0;

    void add(const Extremes& other)
    {
        minArea = std::min(minArea, other.minArea);
        maxArea = std::max(maxArea, other.maxArea);
        minEdge = std::min(minEdge, other.minEdge);
        maxEdge = std::max(maxEdge, other.maxEdge);
        minDiagonal = std::min(minDiagonal, other.minDiagonal);
        maxDiagonal = std::max(maxDiagonal, other.maxDiagonal);
        maxCornerCosine = std::max(maxCornerCosine, other.maxCornerCosine);
    }
};

// Measures the quadrant's cells of rows [firstRow, endRow), writing their areas.
Extremes measureRows(const std::vector<Point>& points, unsigned int s, unsigned int firstRow,
                     unsigned int endRow, double* areas)
{
    Extremes e;
    const unsigned int cells = quadrantCells(s);
    const size_t n = cells + 1;
    for (unsigned int i = firstRow; i < endRow; ++i) {
        for (unsigned int j = 0; j < cells; ++j) {
            const Point topLeft = points[i * n + j], topRight = points[i * n + j + 1];
            const Point bottomLeft = points[(i + 1) * n + j];
            const Point bottomRight = points[(i + 1) * n + j + 1];

            const double area = triangleArea(topLeft, bottomLeft, bottomRight) +
                                triangleArea(topLeft, bottomRight, topRight);
            writeArea(areas, s, i, j, area);
            e.minArea = std::min(e.minArea, area);
            e.maxArea = std::max(e.maxArea, area);

            // Lengths as squared chords, which grow with the angles: one conversion at the end.
            for (Point side : {topRight - topLeft, bottomLeft - topLeft, bottomRight - topRight,
                               bottomRight - bottomLeft}) {
                e.minEdge = std::min(e.minEdge, dot(side, side));
                e.maxEdge = std::max(e.maxEdge, dot(side, side));
            }
            for (Point diagonal : {bottomRight - topLeft, bottomLeft - topRight}) {
                e.minDiagonal = std::min(e.minDiagonal, dot(diagonal, diagonal));
                e.maxDiagonal = std::max(e.maxDiagonal, dot(diagonal, diagonal));
            }

            for (double c : {cornerCosine(topLeft, topRight, bottomLeft),
                             cornerCosine(topRight, bottomRight, topLeft),
                             cornerCosine(bottomRight, bottomLeft, topRight),
                             cornerCosine(bottomLeft, topLeft, bottomRight)})
                e.maxCornerCosine = std::max(e.maxCornerCosine, c);
        }
    }
    return e;
}

// The face's extremes, and the areas of every face's cells written to `areas`.
Extremes measureFaces(Projection projection, unsigned int s, unsigned int threads, double* areas)
{
    const unsigned int cells = quadrantCells(s);
    std::vector<Point> points((size_t)(cells + 1) * (cells + 1));
    inBands(cells + 1, threads, [&](unsigned int, unsigned int first, unsigned int end) {
        computePoints(projection, s, first, end, points.data());
    });
    std::vector<Extremes> bands(threads);
    inBands(cells, threads, [&](unsigned int band, unsigned int first, unsigned int end) {
        bands[band] = measureRows(points, s, first, end, areas);
    });
    Extremes all;
    for (const Extremes& band : bands)
        all.add(band);
    return all;
}

double blockAreaRatio(const double* areas, unsigned int s)
{
    if (s % BLOCK != 0)
        return 0;
    double smallest = std::numeric_limits<double>::infinity(), largest = 0;
    for (unsigned int bi = 0; bi < s; bi += BLOCK)
        for (unsigned int bj = 0; bj < s; bj += BLOCK) {
            double sum = 0;
            for (unsigned int i = bi; i < bi + BLOCK; ++i)
                for (unsigned int j = bj; j < bj + BLOCK; ++j)
                    sum += areas[(size_t)i * s + j];
            smallest = std::min(smallest, sum);
            largest = std::max(largest, sum);
        }
    return largest / smallest;
}

// Starting a thread costs about as much as measuring some thousands of cells: small grids
// take fewer threads than cores, when the count is left to the hardware.
unsigned int threadCount(unsigned int requested, unsigned int s)
{
    const size_t CELLS_PER_THREAD = 8192;
    const unsigned int rows = quadrantCells(s);
    return bandThreadCount(requested, (size_t)rows * rows, CELLS_PER_THREAD, rows);
}

} // namespace

CellMetrics measureCells(Projection projection, int subdivision, unsigned int threads)
{
    const unsigned int s = subdivision > 0 ? (unsigned int)subdivision : 1;
    const size_t cellsPerFace = (size_t)s * s;
    CellMetrics metrics;
    metrics.cellAreas.resize(FACE_COUNT * cellsPerFace);
    double* plusX = metrics.cellAreas.data();

    const Extremes e = measureFaces(projection, s, threadCount(threads, s), plusX);

    metrics.meanArea = 4 * PI / (double)metrics.cellAreas.size();
    metrics.areaRatio = e.maxArea / e.minArea;
    metrics.edgeRatio = angleOfChord(e.maxEdge) / angleOfChord(e.minEdge);
    metrics.diagonalRatio = angleOfChord(e.maxDiagonal) / angleOfChord(e.minDiagonal);
    metrics.maxAngleDeviationDegrees = std::asin(std::min(1.0, e.maxCornerCosine)) * 180 / PI;
    metrics.blockAreaRatio = blockAreaRatio(plusX, s);
    return metrics;
}
