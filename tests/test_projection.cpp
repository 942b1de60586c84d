// The five projections of a cube face onto the sphere: their names and order, the points they
// give, and the equal-area one against its published forward formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "Projection.h"

namespace {

const double PI = 3.14159265358979323846;

struct Point
{
    double x, y, z;
};

Point map(Projection projection, double a, double b)
{
    double p[3];
    mapPositiveX(projection, a, b, p);
    return {p[0], p[1], p[2]};
}

Point unit(double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

void expectNear(Point actual, Point expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(ProjectionNames, ParseBackInTableOrderAndStepAround)
{
    const char* names[] = {"equiangular", "cube", "quadratic", "spherified", "equal-area"};
    for (int k = 0; k < PROJECTION_COUNT; ++k) {
        EXPECT_STREQ(projectionName(PROJECTIONS[k]), names[k]);
        EXPECT_EQ(parseProjection(names[k]), PROJECTIONS[k]) << names[k];
        EXPECT_EQ(nextProjection(PROJECTIONS[k]), PROJECTIONS[(k + 1) % PROJECTION_COUNT]);
    }
    EXPECT_EQ(PROJECTIONS[0], Projection::Equiangular);
    for (const char* wrong : {"", "Cube", "equal_area", "equalarea", "cube ", "gnomonic"})
        EXPECT_FALSE(parseProjection(wrong).has_value()) << "'" << wrong << "'";
}

// Every projection keeps the cube's corners, edge middles and face centre, gives unit vectors,
// and keeps each coordinate's sign and order along the grid lines (no folding).
TEST(MapPositiveX, SharedPointsUnitLengthAndOrder)
{
    const double r3 = 1 / std::sqrt(3.0), r2 = 1 / std::sqrt(2.0);
    for (Projection projection : PROJECTIONS) {
        const std::string name = projectionName(projection);
        expectNear(map(projection, 0, 0), {1, 0, 0}, 1e-15, name + " centre");
        expectNear(map(projection, 1, -1), {r3, r3, -r3}, 1e-15, name + " corner");
        expectNear(map(projection, -1, 1), {r3, -r3, r3}, 1e-15, name + " corner");
        expectNear(map(projection, 1, 0), {r2, r2, 0}, 1e-15, name + " edge middle");
        expectNear(map(projection, 0, -1), {r2, 0, -r2}, 1e-15, name + " edge middle");

        for (double b : {-0.9, -0.3, 0.0, 0.55}) {
            double previous = -INFINITY;
            for (int k = -20; k <= 20; ++k) {
                const double a = k / 20.0;
                const Point p = map(projection, a, b);
                EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1, 1e-15) << name;
                EXPECT_GE(p.x, r3 - 1e-15) << name; // +X is the largest component
                EXPECT_EQ(std::signbit(p.y), std::signbit(a)) << name << " a " << a;
                EXPECT_GT(p.y / p.x, previous) << name << " a " << a << " b " << b;
                previous = p.y / p.x;
            }
        }
    }
}

// One point away from every symmetry, so that exchanged or mirrored coordinates, or the wrong
// branch of the quadratic, show: (a, b) = (0.5, -0.25), values written out from each formula.
TEST(MapPositiveX, EachFormulaAtAnAsymmetricPoint)
{
    const struct
    {
        Projection projection;
        Point expected;
    } cases[] = {
        {Projection::Equiangular, unit(1, std::tan(PI / 8), -std::tan(PI / 16))},
        {Projection::Cube, unit(1, 0.5, -0.25)},
        // s = 0.75: (4 * 0.5625 - 1) / 3; s = 0.375: (1 - 4 * 0.625^2) / 3
        {Projection::Quadratic, unit(1, 1.25 / 3, -0.1875)},
        {Projection::Spherified,
         {std::sqrt(1 - 0.125 - 0.03125 + 0.015625 / 3), 0.5 * std::sqrt(0.46875 + 0.0625 / 3),
          -0.25 * std::sqrt(0.375 + 0.25 / 3)}},
    };
    for (const auto& c : cases)
        expectNear(map(c.projection, 0.5, -0.25), c.expected, 1e-15, projectionName(c.projection));
}

// The published forward formulas (sphere to face plane) of the equal-area cube, for a
// direction whose largest component is x: (a, b).
std::pair<double, double> equalAreaForward(Point p)
{
    const double zeta = p.x;
    const bool yMajor = std::fabs(p.y) >= std::fabs(p.z);
    const double xi = yMajor ? p.y : p.z, eta = yMajor ? p.z : p.y;
    if (xi == 0)
        return {0, 0};
    const double omega = eta / xi;
    const double major =
        std::copysign(std::sqrt((1 - zeta) / (1 - 1 / std::sqrt(2 + omega * omega))), xi);
    const double minor = major * (12 / PI) *
                         (std::atan(omega) - std::asin(omega / std::sqrt(2 * (1 + omega * omega))));
    return yMajor ? std::make_pair(major, minor) : std::make_pair(minor, major);
}

// Face plane to sphere and back over a grid that includes both halves, the diagonals, the
// axes and the border.
TEST(EqualArea, ForwardFormulasLeadBackToTheFacePlanePoint)
{
    for (int i = -24; i <= 24; ++i) {
        for (int j = -24; j <= 24; ++j) {
            const double a = i / 24.0, b = j / 24.0;
            const auto [backA, backB] = equalAreaForward(map(Projection::EqualArea, a, b));
            EXPECT_NEAR(backA, a, 1e-9) << a << ", " << b;
            EXPECT_NEAR(backB, b, 1e-9) << a << ", " << b;
        }
    }
}

// Equal area: the area the mapping gives a small patch of the face plane is the same
// everywhere, the face's 4 pi / 6 over the plane's 4, measured by central differences at
// random points (off the diagonals and axes, where it is not smooth).
TEST(EqualArea, EveryPatchOfTheFacePlaneGetsTheSameArea)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-0.98, 0.98);
    const double h = 1e-6;
    int measured = 0;
    while (measured < 200) {
        const double a = coordinate(random), b = coordinate(random);
        if (std::fabs(std::fabs(a) - std::fabs(b)) < 0.01 || std::fabs(a) < 0.01 ||
            std::fabs(b) < 0.01)
            continue;
        const Point pa = map(Projection::EqualArea, a + h, b),
                    ma = map(Projection::EqualArea, a - h, b);
        const Point pb = map(Projection::EqualArea, a, b + h),
                    mb = map(Projection::EqualArea, a, b - h);
        const Point da = {(pa.x - ma.x) / (2 * h), (pa.y - ma.y) / (2 * h),
                          (pa.z - ma.z) / (2 * h)};
        const Point db = {(pb.x - mb.x) / (2 * h), (pb.y - mb.y) / (2 * h),
                          (pb.z - mb.z) / (2 * h)};
        const double cx = da.y * db.z - da.z * db.y, cy = da.z * db.x - da.x * db.z,
                     cz = da.x * db.y - da.y * db.x;
        EXPECT_NEAR(std::sqrt(cx * cx + cy * cy + cz * cz), PI / 6, 1e-6) << a << ", " << b;
        ++measured;
    }
}

} // namespace
