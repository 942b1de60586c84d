// The per-point formulas of the five cube-to-sphere mappings, on the +X face.
#include "Projection.h"

#include <cmath>

namespace {

const double PI = 3.14159265358979323846;

// Indexed by the enum's value, which is also the place in PROJECTIONS.
static_assert(PROJECTIONS[1] == Projection::Cube && PROJECTIONS[4] == Projection::EqualArea);
constexpr std::array<const char*, PROJECTION_COUNT> NAMES = {"equiangular", "cube", "quadratic",
                                                             "spherified", "equal-area"};

void normalise(double x, double y, double z, double out[3])
{
    const double scale = 1.0 / std::sqrt(x * x + y * y + z * z);
    out[0] = x * scale;
    out[1] = y * scale;
    out[2] = z * scale;
}

// The quadratic stretch of a cell coordinate in [-1, 1], written for s = (x + 1) / 2 in [0, 1]:
// spacing on the cube grows linearly from the face's centre to its edges.
double quadratic(double x)
{
    const double s = (x + 1) / 2;
    if (s >= 0.5)
        return (4 * s * s - 1) / 3;
    return (1 - 4 * (1 - s) * (1 - s)) / 3;
}

// Each coordinate of the cube point (x, y, z) scaled by a factor of the other two, which lands
// the point on the unit sphere (normalised all the same, against rounding).
void spherify(double x, double y, double z, double out[3])
{
    const double x2 = x * x, y2 = y * y, z2 = z * z;
    normalise(x * std::sqrt(1 - y2 / 2 - z2 / 2 + y2 * z2 / 3),
              y * std::sqrt(1 - z2 / 2 - x2 / 2 + z2 * x2 / 3),
              z * std::sqrt(1 - x2 / 2 - y2 / 2 + x2 * y2 / 3), out);
}

// The inverse of the quadrilateralized spherical cube for the face-plane point (u, v) with
// |u| >= |v| and u != 0: the sphere's point as (along the face axis, along u, along v).
void equalAreaMajorHalf(double u, double v, double& zeta, double& alongU, double& alongV)
{
    const double t = (PI / 12) * (v / u);
    const double omega = std::sin(t) / (std::cos(t) - 1 / std::sqrt(2.0)); // alongV / alongU
    zeta = 1 - u * u * (1 - 1 / std::sqrt(2 + omega * omega));
    alongU = std::copysign(std::sqrt((1 - zeta * zeta) / (1 + omega * omega)), u);
    alongV = omega * alongU;
}

void equalArea(double a, double b, double out[3])
{
    double x = 1, y = 0, z = 0;
    if (std::fabs(a) >= std::fabs(b) && a != 0)
        equalAreaMajorHalf(a, b, x, y, z);
    else if (b != 0)
        equalAreaMajorHalf(b, a, x, z, y);
    normalise(x, y, z, out);
}

} // namespace

const char* projectionName(Projection projection)
{
    return NAMES[static_cast<size_t>(projection)];
}

std::optional<Projection> parseProjection(std::string_view name)
{
    for (Projection projection : PROJECTIONS)
        if (name == projectionName(projection))
            return projection;
    return std::nullopt;
}

Projection nextProjection(Projection projection)
{
    const size_t next = (static_cast<size_t>(projection) + 1) % PROJECTION_COUNT;
    return PROJECTIONS[next];
}

void mapPositiveX(Projection projection, double a, double b, double out[3])
{
    switch (projection) {
    case Projection::Equiangular:
        normalise(1, std::tan(a * PI / 4), std::tan(b * PI / 4), out);
        break;
    case Projection::Cube: normalise(1, a, b, out); break;
    case Projection::Quadratic: normalise(1, quadratic(a), quadratic(b), out); break;
    case Projection::Spherified: spherify(1, a, b, out); break;
    case Projection::EqualArea: equalArea(a, b, out); break;
    }
}
