// Equirectangular picture to cube-map faces; see CubemapFaces.h for the conventions.
#include "CubemapFaces.h"

#include <algorithm>
#include <cmath>

namespace cubemap {

namespace {

const double PI = 3.14159265358979323846;
const double RAD2DEG = 180.0 / PI;

double wrap(double value, double period)
{
    const double r = std::fmod(value, period);
    return r < 0 ? r + period : r;
}

const unsigned char* texel(const Picture& picture, int x, int y)
{
    x = int(wrap(x, picture.width));
    y = std::clamp(y, 0, picture.height - 1);
    return picture.rgb + 3 * (size_t(y) * picture.width + x);
}

} // namespace

Direction faceDirection(int face, double s, double t)
{
    // Inverse of the table: +X sc=-z tc=-y, -X sc=z tc=-y, +Y sc=x tc=z, -Y sc=x tc=-z,
    // +Z sc=x tc=-y, -Z sc=-x tc=-y, with sc, tc in [-1, 1].
    const double sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
    case 0: return {1, -tc, -sc};
    case 1: return {-1, -tc, sc};
    case 2: return {sc, 1, tc};
    case 3: return {sc, -1, -tc};
    case 4: return {sc, -tc, 1};
    default: return {-sc, -tc, -1};
    }
}

LonLat toLonLat(const Direction& d, double frontLongitude)
{
    const double lon = frontLongitude + std::atan2(d.x, d.z) * RAD2DEG;
    const double lat = std::atan2(d.y, std::hypot(d.x, d.z)) * RAD2DEG;
    return {wrap(lon + 180, 360) - 180, lat};
}

void samplePicture(const Picture& picture, const LonLat& at, unsigned char rgb[3])
{
    // Pixel centres sit at half-pixel positions.
    const double u = (at.lon + 180) / 360 * picture.width - 0.5;
    const double v = (90 - at.lat) / 180 * picture.height - 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    const unsigned char* a = texel(picture, x0, y0);
    const unsigned char* b = texel(picture, x0 + 1, y0);
    const unsigned char* c = texel(picture, x0, y0 + 1);
    const unsigned char* d = texel(picture, x0 + 1, y0 + 1);
    for (int i = 0; i < 3; ++i) {
        const double top = a[i] + (b[i] - a[i]) * fx;
        const double bottom = c[i] + (d[i] - c[i]) * fx;
        rgb[i] = static_cast<unsigned char>(std::lround(top + (bottom - top) * fy));
    }
}

std::vector<unsigned char> makeFace(const Picture& picture, int face, int size,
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
                    const Direction d =
                        faceDirection(face, (column + dx) / size, (row + dy) / size);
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

} // namespace cubemap
