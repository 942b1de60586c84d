// The cell metrics of the five projections' meshes: the reference figures, the total area, the
// cell order of the flat mesh, and figures that do not depend on the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "CellMetrics.h"
#include "Cubesphere.h"

namespace {

const double PI = 3.14159265358979323846;

struct Reference
{
    Projection projection;
    int subdivision;
    double area, edge, diagonal; // 0: not given
    double tolerance;
};

// Largest over smallest cell area, edge and diagonal as computed from the formulas (each cell
// as the two spherical triangles of its corners). The equal-area grid's cells are equal, but
// the great-circle cells through their corners are not: the four at a face's centre come out
// small (more so at odd subdivisions, where one cell sits on the centre).
const Reference REFERENCES[] = {
    {Projection::Equiangular, 64, 1.3969, 1.4141, 1.7039, 0.001},
    {Projection::Cube, 64, 5.0307, 2.0987, 2.9365, 0.001},
    {Projection::Quadratic, 64, 2.0167, 1.7804, 1.9009, 0.001},
    {Projection::Spherified, 64, 1.2860, 1.7060, 1.6577, 0.001},
    {Projection::Equiangular, 256, 1.4099, 1.4142, 1.7250, 0.001},
    {Projection::Cube, 256, 5.1554, 2.1158, 2.9843, 0.001},
    {Projection::Quadratic, 256, 2.0764, 1.8013, 1.9302, 0.001},
    {Projection::Spherified, 256, 1.3206, 1.7253, 1.7122, 0.001},
    {Projection::EqualArea, 64, 1.0584, 0, 0, 0.001},
    {Projection::EqualArea, 256, 1.0584, 0, 0, 0.001},
    {Projection::EqualArea, 63, 1.26, 0, 0, 0.01},
};

TEST(CellMetrics, ReproduceTheReferenceFigures)
{
    for (const Reference& r : REFERENCES) {
        SCOPED_TRACE(std::string(projectionName(r.projection)) +
                     " s = " + std::to_string(r.subdivision));
        const CellMetrics m = measureCells(r.projection, r.subdivision);
        EXPECT_NEAR(m.areaRatio, r.area, r.tolerance);
        if (r.edge) {
            EXPECT_NEAR(m.edgeRatio, r.edge, r.tolerance);
            EXPECT_NEAR(m.diagonalRatio, r.diagonal, r.tolerance);
        }
    }
}

// Over blocks of 8 x 8 cells the equal-area grid's bent lines average out; the others keep
// their spread. No blocks when the subdivision is not a multiple of 8.
TEST(CellMetrics, BlockAreaRatio)
{
    const CellMetrics equalArea = measureCells(Projection::EqualArea, 64);
    EXPECT_LE(equalArea.blockAreaRatio, 1.01);
    EXPECT_NEAR(equalArea.blockAreaRatio, 1.0009, 0.0001);
    EXPECT_NEAR(measureCells(Projection::Spherified, 64).blockAreaRatio, 1.10, 0.005);
    EXPECT_GT(measureCells(Projection::Cube, 64).blockAreaRatio, 3);
    EXPECT_EQ(measureCells(Projection::EqualArea, 60).blockAreaRatio, 0);
}

TEST(CellMetrics, SixFacesCoverTheSphere)
{
    for (Projection projection : PROJECTIONS) {
        for (int s : {2, 5, 64}) {
            const CellMetrics m = measureCells(projection, s);
            SCOPED_TRACE(std::string(projectionName(projection)) + " s = " + std::to_string(s));
            ASSERT_EQ(m.cellAreas.size(), 6u * s * s);
            const double total = std::accumulate(m.cellAreas.begin(), m.cellAreas.end(), 0.0);
            EXPECT_NEAR(total / (4 * PI), 1, 1e-6);
            EXPECT_DOUBLE_EQ(m.meanArea, 4 * PI / (6.0 * s * s));
        }
    }
}

// Figures known exactly. One cell a face is the cube's face on the sphere under every
// projection: six equal squares, three meeting at each corner at 120 degrees. Two cells a face
// split it along its centre lines into four equal cells whose edges are 45 degrees (centre to
// edge middle) and 35.26 degrees (edge middle to corner, acos(2 / sqrt 6)), and whose
// diagonals are 54.74 degrees (centre to corner, acos(1 / sqrt 3)) and 60 degrees.
TEST(CellMetrics, OneAndTwoCellsAFaceHaveExactFigures)
{
    const double degree = PI / 180;
    const double edgeRatio = 45 * degree / std::acos(2 / std::sqrt(6.0));
    const double diagonalRatio = 60 * degree / std::acos(1 / std::sqrt(3.0));
    for (Projection projection : PROJECTIONS) {
        for (int s : {0, 1, 2}) {
            SCOPED_TRACE(std::string(projectionName(projection)) + " s = " + std::to_string(s));
            const CellMetrics m = measureCells(projection, s);
            const int cells = s == 2 ? 4 : 1;
            ASSERT_EQ(m.cellAreas.size(), 6u * cells);
            for (double area : m.cellAreas)
                EXPECT_NEAR(area, 4 * PI / 6 / cells, 1e-12);
            EXPECT_NEAR(m.areaRatio, 1, 1e-12);
            EXPECT_NEAR(m.edgeRatio, s == 2 ? edgeRatio : 1, 1e-12);
            EXPECT_NEAR(m.diagonalRatio, s == 2 ? diagonalRatio : 1, 1e-12);
            EXPECT_NEAR(m.maxAngleDeviationDegrees, 30, 1e-9);
            EXPECT_EQ(m.blockAreaRatio, 0);
        }
    }
}

struct Vec
{
    double x, y, z;
};
Vec unitCorner(const float* p)
{
    const double length =
        std::sqrt((double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]);
    return {p[0] / length, p[1] / length, p[2] / length};
}
double sphericalTriangleArea(Vec a, Vec b, Vec c)
{
    const double triple = a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) +
                          a.z * (b.x * c.y - b.y * c.x);
    const double ab = a.x * b.x + a.y * b.y + a.z * b.z, bc = b.x * c.x + b.y * c.y + b.z * c.z,
                 ca = c.x * a.x + c.y * a.y + c.z * a.z;
    return 2 * std::atan2(std::fabs(triple), 1 + ab + bc + ca);
}

// Cell k of the flat mesh is vertices 4k to 4k + 3 (top-left, bottom-left, top-right,
// bottom-right): its area, from the mesh's own float corners, is cellAreas[k]. The cube
// projection at an odd subdivision has cells of many sizes.
TEST(CellMetrics, AreasFollowTheFlatMeshsCells)
{
    const int s = 5;
    const Cubesphere flat(3.0f, s, false, Projection::Cube);
    const CellMetrics m = measureCells(Projection::Cube, s);
    ASSERT_EQ(m.cellAreas.size() * 4, flat.getVertexCount());
    for (size_t k = 0; k < m.cellAreas.size(); ++k) {
        const float* v = flat.getVertices() + 12 * k;
        const Vec topLeft = unitCorner(v), bottomLeft = unitCorner(v + 3),
                  topRight = unitCorner(v + 6), bottomRight = unitCorner(v + 9);
        const double area = sphericalTriangleArea(topLeft, bottomLeft, topRight) +
                            sphericalTriangleArea(topRight, bottomLeft, bottomRight);
        EXPECT_NEAR(area / m.cellAreas[k], 1, 1e-5) << "cell " << k;
    }
}

// The rows are shared out among threads; the figures, every area included, are the same bits
// whatever their number (29 rows do not split evenly).
TEST(CellMetrics, FiguresDoNotDependOnTheThreadCount)
{
    for (Projection projection : PROJECTIONS) {
        const CellMetrics one = measureCells(projection, 29, 1);
        for (unsigned int threads : {2u, 4u, 7u, 0u}) {
            SCOPED_TRACE(std::string(projectionName(projection)) + ", threads " +
                         std::to_string(threads));
            const CellMetrics many = measureCells(projection, 29, threads);
            EXPECT_EQ(many.cellAreas, one.cellAreas);
            EXPECT_EQ(many.areaRatio, one.areaRatio);
            EXPECT_EQ(many.edgeRatio, one.edgeRatio);
            EXPECT_EQ(many.diagonalRatio, one.diagonalRatio);
            EXPECT_EQ(many.maxAngleDeviationDegrees, one.maxAngleDeviationDegrees);
        }
    }
}

} // namespace
