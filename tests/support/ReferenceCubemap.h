// The direct, double-precision projection of a longitude-latitude picture onto the cube-map
// faces, one sample at a time with atan2, hypot and fmod: how make_cubemap made its faces
// before the faster library version. The tests compare the library's faces to it, and the
// benchmark times it as the baseline.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "CubemapFaces.h"

namespace reference {

struct LonLat
{
    double lon, lat; // degrees; east and north positive
};

inline double wrap(double value, double period)
{
    const double r = std::fmod(value, period);
    return r < 0 ? r + period : r;
}

// Geographic position of a direction, +Z showing `frontLongitude`.
inline LonLat toLonLat(const cubemap::Direction& d, double frontLongitude)
{
    const double RAD2DEG = 180.0 / M_PI;
    const double lon = frontLongitude + std::atan2(d.x, d.z) * RAD2DEG;
    const double lat = std::atan2(d.y, std::hypot(d.x, d.z)) * RAD2DEG;
    return {wrap(lon + 180, 360) - 180, lat};
}

// Bilinear sample of an RGB picture; wraps across the date line, clamps at the poles.
inline void samplePicture(const cubemap::Picture& picture, const LonLat& at, unsigned char rgb[3])
{
    auto texel = [&](int x, int y) {
        x = int(wrap(x, picture.width));
        y = std::clamp(y, 0, picture.height - 1);
        return picture.pixels + 3 * (size_t(y) * picture.width + x);
    };
    // Pixel centres sit at half-pixel positions.
    const double u = (at.lon + 180) / 360 * picture.width - 0.5;
    const double v = (90 - at.lat) / 180 * picture.height - 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    const unsigned char* a = texel(x0, y0);
    const unsigned char* b = texel(x0 + 1, y0);
    const unsigned char* c = texel(x0, y0 + 1);
    const unsigned char* d = texel(x0 + 1, y0 + 1);
    for (int i = 0; i < 3; ++i) {
        const double top = a[i] + (b[i] - a[i]) * fx;
        const double bottom = c[i] + (d[i] - c[i]) * fx;
        rgb[i] = static_cast<unsigned char>(std::lround(top + (bottom - top) * fy));
    }
}

// One face of an RGB picture, size x size RGB pixels, each texel the mean of 2 x 2 samples.
inline std::vector<unsigned char> makeFace(const cubemap::Picture& picture, int face, int size,
                                           double frontLongitude)
{
    std::vector<unsigned char> pixels(3 * size_t(size) * size);
    const double offsets[2] = {0.25, 0.75};
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int sum[3] = {0, 0, 0};
            for (double dy : offsets) {
                for (double dx : offsets) {
                    unsigned char rgb[3];
                    const cubemap::Direction d =
                        cubemap::faceDirection(face, (column + dx) / size, (row + dy) / size);
                    samplePicture(picture, toLonLat(d, frontLongitude), rgb);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += rgb[i];
                }
            }
            unsigned char* out = &pixels[3 * (size_t(row) * size + column)];
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<unsigned char>((sum[i] + 2) / 4);
        }
    }
    return pixels;
}

inline cubemap::Faces makeFaces(const cubemap::Picture& picture, int size, double frontLongitude)
{
    cubemap::Faces faces;
    for (int k = 0; k < faceset::FACE_COUNT; ++k)
        faces[k] = reference::makeFace(picture, k, size, frontLongitude);
    return faces;
}

} // namespace reference
