// Equirectangular picture to cube-map faces; see CubemapFaces.h for the conventions.
#include "CubemapFaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FaceSet.h"

namespace cubemap {

namespace {

const double PI = 3.14159265358979323846;
const double RAD2DEG = 180.0 / PI;

// fmod keeps the sign of its first argument, so a negative remainder is moved up by one period:
// wrap(-1, 256) gives 255 and wrap(256, 256) gives 0.
double wrap(double value, double period)
{
    const double r = std::fmod(value, period);
    return r < 0 ? r + period : r;
}

const unsigned char* texel(const Picture& picture, int x, int y)
{
    x = int(wrap(x, picture.width));
    y = std::clamp(y, 0, picture.height - 1);
    // The row is widened to size_t before multiplying, so the offset of a large picture does not
    // overflow int.
    return picture.rgb + 3 * (size_t(y) * picture.width + x);
}

// GL's face-selection table, in faceset's face order: per face the major axis with its sign,
// and the axes whose signed components are sc and tc. +X sc=-z tc=-y, -X sc=z tc=-y,
// +Y sc=x tc=z, -Y sc=x tc=-z, +Z sc=x tc=-y, -Z sc=-x tc=-y.
struct FaceAxes
{
    int major;
    double majorSign;
    int sAxis;
    double sSign;
    int tAxis;
    double tSign;
};

// The first entry reads: axis 0 (x) is +1, s runs along axis 2 (z) reversed, t along axis 1 (y)
// reversed. faceDirection and faceCoordinates both use this table, which keeps them inverse to
// each other.
const FaceAxes FACE_AXES[faceset::FACE_COUNT] = {{0, 1, 2, -1, 1, -1}, {0, -1, 2, 1, 1, -1},
                                                 {1, 1, 0, 1, 2, 1},   {1, -1, 0, 1, 2, -1},
                                                 {2, 1, 0, 1, 1, -1},  {2, -1, 0, -1, 1, -1}};

} // namespace

std::string shapeRefusal(int width, int height)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0)
        return "the picture is " + size + " pixels, empty";
    // It spans 360 by 180 degrees; a pixel or 1 % off is still taken.
    const long long excess = std::llabs(static_cast<long long>(width) - 2LL * height);
    // Both limits must be exceeded. 3000 x 1490 is 20 columns off, within 1 %, and passes; 64 x 64
    // is 64 off and fails. The pixel of slack matters for small pictures, where 1 % is less than
    // one column.
    if (excess > 1 && excess * 100 > width)
        return "the picture is " + size +
               " pixels, not a longitude-latitude map twice as wide as high";
    return "";
}

Direction faceDirection(int face, double s, double t)
{
    const FaceAxes& axes = FACE_AXES[face];
    double d[3];
    // The result is not of unit length: the centre of face 0 gives (1, 0, 0), a corner is longer.
    // toLonLat needs only the ratios.
    d[axes.major] = axes.majorSign;
    d[axes.sAxis] = axes.sSign * (2 * s - 1);
    d[axes.tAxis] = axes.tSign * (2 * t - 1);
    return {d[0], d[1], d[2]};
}

FacePoint faceCoordinates(int face, const Direction& direction)
{
    const FaceAxes& axes = FACE_AXES[face];
    const double v[3] = {direction.x, direction.y, direction.z};
    // Divides by this, so the direction's component along the face's axis must not be zero.
    const double ma = std::fabs(v[axes.major]);
    return {(axes.sSign * v[axes.sAxis] / ma + 1) / 2, (axes.tSign * v[axes.tAxis] / ma + 1) / 2};
}

LonLat toLonLat(const Direction& d, double frontLongitude)
{
    const double lon = frontLongitude + std::atan2(d.x, d.z) * RAD2DEG;
    const double lat = std::atan2(d.y, std::hypot(d.x, d.z)) * RAD2DEG;
    // Brings the sum back to -180 up to 180: a front of 90 and a turn of 135 make 225, which
    // becomes -135.
    return {wrap(lon + 180, 360) - 180, lat};
}

void samplePicture(const Picture& picture, const LonLat& at, unsigned char rgb[3])
{
    // Pixel centres sit at half-pixel positions.
    const double u = (at.lon + 180) / 360 * picture.width - 0.5;
    // May fall outside the rows near a pole, as u may outside the columns: longitude -180 gives u
    // = -0.5, so columns -1 and 0 are mixed equally. texel brings such positions back into the
    // picture.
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
            // Adding 2 before dividing by 4 rounds to the nearest value: a sum of 6 gives 2, not
            // 1.
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<unsigned char>((sum[i] + 2) / 4);
        }
    }
    return pixels;
}

} // namespace cubemap
