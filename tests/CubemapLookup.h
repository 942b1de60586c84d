// GL's cube-map face selection, written out as GL tables it and independently of the code
// under test: the major axis picks the face, sc / |ma| and tc / |ma| give s and t. Shared by
// the tests that check texture coordinates and face images against what GL would sample.
#pragma once

#include <cmath>

namespace glcubemap {

struct Lookup
{
    int face; // 0 to 5: +X, -X, +Y, -Y, +Z, -Z
    double s, t;
};

// `Direction` is any type with x, y and z members.
template <class Direction> Lookup lookup(const Direction& d)
{
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = d.x > 0 ? 0 : 1;
        sc = d.x > 0 ? -d.z : d.z;
        tc = -d.y;
        ma = ax;
    } else if (ay >= az) {
        face = d.y > 0 ? 2 : 3;
        sc = d.x;
        tc = d.y > 0 ? d.z : -d.z;
        ma = ay;
    } else {
        face = d.z > 0 ? 4 : 5;
        sc = d.z > 0 ? d.x : -d.x;
        tc = -d.y;
        ma = az;
    }
    return {face, (sc / ma + 1) / 2, (tc / ma + 1) / 2};
}

} // namespace glcubemap
