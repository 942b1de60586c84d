// The equi-angular +X face grid that both mesh builds start from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Cubesphere.h"

namespace {

// Float rounding of a unit vector's components after a few float operations.
const float UNIT_TOLERANCE = 1e-6f;

void expectPoint(const std::vector<float>& grid, unsigned int n, unsigned int i, unsigned int j,
                 float x, float y, float z)
{
    const float* p = &grid[3 * (i * n + j)];
    EXPECT_NEAR(p[0], x, UNIT_TOLERANCE) << "row " << i << " column " << j;
    EXPECT_NEAR(p[1], y, UNIT_TOLERANCE) << "row " << i << " column " << j;
    EXPECT_NEAR(p[2], z, UNIT_TOLERANCE) << "row " << i << " column " << j;
}

} // namespace

TEST(UnitPositiveX, DegenerateSizes)
{
    EXPECT_TRUE(Cubesphere::getUnitPositiveX(0).empty());
    // One point has no angle step; it is the face centre rather than a division by zero.
    EXPECT_EQ(Cubesphere::getUnitPositiveX(1), (std::vector<float>{1, 0, 0}));
}

TEST(UnitPositiveX, TwoPointsAreTheFaceCornersInRowOrder)
{
    const std::vector<float> grid = Cubesphere::getUnitPositiveX(2);
    ASSERT_EQ(grid.size(), 12u);
    const float c = 0.57735026f; // 1 / sqrt(3)
    expectPoint(grid, 2, 0, 0, c, c, c);
    expectPoint(grid, 2, 0, 1, c, c, -c);
    expectPoint(grid, 2, 1, 0, c, -c, c);
    expectPoint(grid, 2, 1, 1, c, -c, -c);
}

TEST(UnitPositiveX, ThreePointsHitCentreAndEdgeMiddles)
{
    const std::vector<float> grid = Cubesphere::getUnitPositiveX(3);
    ASSERT_EQ(grid.size(), 27u);
    const float h = 0.70710678f; // 1 / sqrt(2)
    expectPoint(grid, 3, 1, 1, 1, 0, 0);
    expectPoint(grid, 3, 0, 1, h, h, 0);
    expectPoint(grid, 3, 1, 0, h, 0, h);
    expectPoint(grid, 3, 2, 1, h, -h, 0);
    expectPoint(grid, 3, 1, 2, h, 0, -h);
}

// The builder uses a plane-intersection form; compare it with the direct form computed
// independently in double precision: the unit vector along (1, tan a2, -tan a1).
TEST(UnitPositiveX, MatchesDirectFormAndIsSymmetric)
{
    for (unsigned int n : {2u, 3u, 4u, 5u, 9u, 41u, 1025u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<float> grid = Cubesphere::getUnitPositiveX(n);
        ASSERT_EQ(grid.size(), 3u * n * n);
        const double pi = 3.14159265358979323846;
        bool allMatch = true;
        for (unsigned int i = 0; i < n && allMatch; ++i) {
            const double a2 = (45.0 - 90.0 * i / (n - 1)) * pi / 180.0;
            for (unsigned int j = 0; j < n && allMatch; ++j) {
                const double a1 = (90.0 * j / (n - 1) - 45.0) * pi / 180.0;
                const double x = 1, y = std::tan(a2), z = -std::tan(a1);
                const double length = std::sqrt(x * x + y * y + z * z);
                const float* p = &grid[3 * (i * n + j)];
                allMatch = std::fabs(p[0] - x / length) < UNIT_TOLERANCE &&
                           std::fabs(p[1] - y / length) < UNIT_TOLERANCE &&
                           std::fabs(p[2] - z / length) < UNIT_TOLERANCE && p[0] > 0;
                EXPECT_TRUE(allMatch) << "point " << i << ", " << j << " is (" << p[0] << ", "
                                      << p[1] << ", " << p[2] << ")";

                // Mirror images: row i against row n-1-i flips y, column j against n-1-j flips z.
                const float* rowMirror = &grid[3 * ((n - 1 - i) * n + j)];
                const float* columnMirror = &grid[3 * (i * n + n - 1 - j)];
                allMatch = allMatch && std::fabs(rowMirror[0] - p[0]) < UNIT_TOLERANCE &&
                           std::fabs(rowMirror[1] + p[1]) < UNIT_TOLERANCE &&
                           std::fabs(rowMirror[2] - p[2]) < UNIT_TOLERANCE &&
                           std::fabs(columnMirror[0] - p[0]) < UNIT_TOLERANCE &&
                           std::fabs(columnMirror[1] - p[1]) < UNIT_TOLERANCE &&
                           std::fabs(columnMirror[2] + p[2]) < UNIT_TOLERANCE;
                EXPECT_TRUE(allMatch) << "mirror images of point " << i << ", " << j;
            }
        }
    }
}
