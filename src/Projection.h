// The five ways of pushing a cube face's grid onto the sphere: their names, their order and
// the point each gives for a cell coordinate of the +X face. No GL here.
#pragma once

#include <array>
#include <optional>
#include <string_view>

enum class Projection { Equiangular, Cube, Quadratic, Spherified, EqualArea };

inline constexpr int PROJECTION_COUNT = 5;

// In the order the viewer steps through them; the first is the default.
inline constexpr std::array<Projection, PROJECTION_COUNT> PROJECTIONS = {
    Projection::Equiangular, Projection::Cube, Projection::Quadratic, Projection::Spherified,
    Projection::EqualArea};

// "equiangular", "cube", "quadratic", "spherified", "equal-area".
const char* projectionName(Projection projection);

// The projection of exactly that name, or nothing.
std::optional<Projection> parseProjection(std::string_view name);

// The next one in PROJECTIONS' order, the last followed by the first.
Projection nextProjection(Projection projection);

// The cell coordinate of grid row or column `index` of a face divided into `steps` cells: 1 at
// index 0 (the face's top or left edge), -1 at `steps`, mirrored indices exact negatives.
inline double gridCoordinate(unsigned int index, unsigned int steps)
{
    return (double)((long long)steps - 2 * (long long)index) / steps;
}

// The unit vector of the +X face for the cell coordinates a (along y) and b (along z), both in
// [-1, 1]: (0, 0) is the face's centre, a = 1 its +Y edge, b = 1 its +Z edge.
void mapPositiveX(Projection projection, double a, double b, double out[3]);
