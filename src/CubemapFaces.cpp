// Equirectangular picture to cube-map faces; see CubemapFaces.h for the conventions.
//
// The faces are made row by row. For one row of samples the picture positions come from
// loops of single-precision arithmetic without calls or branches (a polynomial arctangent and
// selects), which the compiler vectorises; a scalar loop then reads the picture there. The
// rows are dealt out in chunks among threads; a row's bytes depend on nothing but its place.
#include "CubemapFaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "ParallelBands.h"

namespace cubemap {

namespace {

constexpr float PI_F = 3.14159265358979f;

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

const FaceAxes FACE_AXES[faceset::FACE_COUNT] = {{0, 1, 2, -1, 1, -1}, {0, -1, 2, 1, 1, -1},
                                                 {1, 1, 0, 1, 2, 1},   {1, -1, 0, 1, 2, -1},
                                                 {2, 1, 0, 1, 1, -1},  {2, -1, 0, -1, 1, -1}};

// arctan(a) for a from 0 to 1, within 2e-7 radians: the argument is brought under tan(pi/8)
// by the pi/4 identity, then an odd polynomial serves. Selects instead of branches, so that a
// loop of calls vectorises.
inline float atanUnit(float a)
{
    const bool reduced = a > 0.41421356f;
    const float shifted = (a - 1) / (a + 1); // computed either way: no branch around a division
    const float x = reduced ? shifted : a;
    const float z = x * x;
    const float p = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z -
                     3.33329491539e-1f) *
                        z * x +
                    x;
    return reduced ? p + PI_F / 4 : p;
}

// atan2(y, x) from atanUnit by the octant identities.
inline float atan2Fast(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float larger = std::max(ax, ay), smaller = std::min(ax, ay);
    // The least normal float stands in for 0, which only (0, 0) reaches: atan2 is 0 there.
    float r = atanUnit(smaller / std::max(larger, 1.17549435e-38f));
    r = ay > ax ? PI_F / 2 - r : r;
    r = x < 0 ? PI_F - r : r;
    return y < 0 ? -r : r;
}

// A face's directions as d = origin + p * sAxis + q * tAxis, where p = 2s - 1 and q = 2t - 1.
struct FaceFrame
{
    float origin[3] = {0, 0, 0}, sAxis[3] = {0, 0, 0}, tAxis[3] = {0, 0, 0};
};

FaceFrame frameOf(int face)
{
    const FaceAxes& axes = FACE_AXES[face];
    FaceFrame frame;
    frame.origin[axes.major] = float(axes.majorSign);
    frame.sAxis[axes.sAxis] = float(axes.sSign);
    frame.tAxis[axes.tAxis] = float(axes.tSign);
    return frame;
}

// Where each sample of one row reads the picture: the byte offsets of its two columns and two
// rows, and the weights of the right column and the lower row (before those, its position);
// and the distance of its direction from the polar axis, which its latitude needs.
struct SampleRow
{
    std::vector<int> left, right, top, bottom;
    std::vector<float> fx, fy, radius;
    explicit SampleRow(size_t count)
        : left(count), right(count), top(count), bottom(count), fx(count), fy(count), radius(count)
    {
    }
};

// On the four faces around the equator t runs along the polar axis: a column of samples
// shares its longitude and its distance from the axis, so the columns' half of a SampleRow
// serves every row of the face.
bool columnsServeEveryRow(const FaceFrame& f)
{
    return f.tAxis[1] != 0;
}

// Each step is a loop simple enough for the vectoriser. Only locals are used in the loops: a
// member read there could alias the stores.
struct Projection
{
    int pictureWidth, pictureHeight, channels;
    float frontTurns;     // (front longitude + 180) / 360, from 0 to 1
    std::vector<float> p; // 2s - 1 at each sample column; the same values serve the rows

    // The columns' half of `row` for the samples at q = 2t - 1 of face frame f.
    void locateColumns(const FaceFrame& f, float q, SampleRow& row) const
    {
        const int count = int(p.size());
        float* const u = row.fx.data();
        longitudes(f, q, u, row.radius.data());
        const int width = pictureWidth, pixelBytes = channels;
        int* const left = row.left.data();
        int* const right = row.right.data();
        for (int j = 0; j < count; ++j) {
            // At least -0.5, so truncation is floor.
            const int x0 = int(u[j] + 1) - 1;
            u[j] -= float(x0);
            left[j] = (x0 < 0 ? width - 1 : x0) * pixelBytes;
            right[j] = (x0 + 1 >= width ? 0 : x0 + 1) * pixelBytes;
        }
    }

    // The rows' half, once the columns' half is in place.
    void locateRows(const FaceFrame& f, float q, SampleRow& row) const
    {
        const int count = int(p.size());
        float* const v = row.fy.data();
        latitudes(f, q, row.radius.data(), v);
        const int height = pictureHeight, rowBytes = pictureWidth * channels;
        int* const top = row.top.data();
        int* const bottom = row.bottom.data();
        for (int j = 0; j < count; ++j) {
            const int y0 = int(v[j] + 1) - 1;
            v[j] -= float(y0);
            top[j] = std::max(y0, 0) * rowBytes;
            bottom[j] = std::min(y0 + 1, height - 1) * rowBytes;
        }
    }

    // The picture columns (pixel centres at whole numbers) of the samples at q, and their
    // distances from the polar axis.
    void longitudes(const FaceFrame& f, float q, float* u, float* radius) const
    {
        const float bx = f.origin[0] + f.tAxis[0] * q, bz = f.origin[2] + f.tAxis[2] * q;
        const float sx = f.sAxis[0], sz = f.sAxis[2], front = frontTurns;
        const float width = float(pictureWidth);
        const float* const pj = p.data();
        const int count = int(p.size());
        for (int j = 0; j < count; ++j) {
            const float dx = bx + sx * pj[j], dz = bz + sz * pj[j];
            // Longitude in turns east of -180, wrapped once each way instead of fmod.
            float turns = atan2Fast(dx, dz) * (0.5f / PI_F) + front;
            turns += turns < 0 ? 1.0f : 0.0f;
            turns -= turns >= 1 ? 1.0f : 0.0f;
            u[j] = turns * width - 0.5f;
            radius[j] = std::sqrt(dx * dx + dz * dz);
        }
    }

    // The picture rows of the samples at q.
    void latitudes(const FaceFrame& f, float q, const float* radius, float* v) const
    {
        const float by = f.origin[1] + f.tAxis[1] * q, sy = f.sAxis[1];
        const float height = float(pictureHeight);
        const float* const pj = p.data();
        const int count = int(p.size());
        for (int j = 0; j < count; ++j) {
            const float latitude = atan2Fast(by + sy * pj[j], radius[j]);
            v[j] = (0.5f - latitude * (1 / PI_F)) * height - 0.5f;
        }
    }
};

// Adds the rounded RGB (grey repeated) of sample j of `row` to sum.
template <int channels>
inline void addSample(const unsigned char* pixels, const SampleRow& row, int j, int sum[3])
{
    const unsigned char* upper = pixels + row.top[j];
    const unsigned char* lower = pixels + row.bottom[j];
    const unsigned char *a = upper + row.left[j], *b = upper + row.right[j];
    const unsigned char *c = lower + row.left[j], *d = lower + row.right[j];
    const float fx = row.fx[j], fy = row.fy[j];
    constexpr int colours = channels >= 3 ? 3 : 1;
    for (int i = 0; i < colours; ++i) {
        const float high = a[i] + (b[i] - a[i]) * fx;
        const float low = c[i] + (d[i] - c[i]) * fx;
        const int value = int(high + (low - high) * fy + 0.5f);
        if (colours == 1) {
            sum[0] += value, sum[1] += value, sum[2] += value;
        } else {
            sum[i] += value;
        }
    }
}

// One texel row from its two located sample rows: each texel the mean of 2 x 2 samples.
template <int channels>
void makeRow(const Picture& picture, int size, const SampleRow& first, const SampleRow& second,
             unsigned char* out)
{
    for (int column = 0; column < size; ++column) {
        int sum[3] = {0, 0, 0};
        for (int j = 2 * column; j < 2 * column + 2; ++j) {
            addSample<channels>(picture.pixels, first, j, sum);
            addSample<channels>(picture.pixels, second, j, sum);
        }
        for (int i = 0; i < 3; ++i)
            out[3 * column + i] = static_cast<unsigned char>((sum[i] + 2) / 4);
    }
}

// Makes rows of the six faces, counted through them in face order, keeping a face's columns
// from one call to the next where they serve every row.
template <int channels> class RowMaker
{
public:
    RowMaker(const Projection& projection, const Picture& picture, int size, Faces& faces)
        : projection(projection), picture(picture), size(size), faces(faces),
          upper(2 * size_t(size)), lower(2 * size_t(size))
    {
    }

    void makeRows(int first, int last)
    {
        for (int r = first; r < last; ++r) {
            const int face = r / size, row = r % size;
            const FaceFrame frame = frameOf(face);
            const float q1 = projection.p[2 * size_t(row)];
            const float q2 = projection.p[2 * size_t(row) + 1];
            if (face != columnsOfFace) {
                projection.locateColumns(frame, q1, upper);
                projection.locateColumns(frame, q2, lower);
                columnsOfFace = columnsServeEveryRow(frame) ? face : -1;
            }
            projection.locateRows(frame, q1, upper);
            projection.locateRows(frame, q2, lower);
            makeRow<channels>(picture, size, upper, lower,
                              faces[face].data() + 3 * size_t(row) * size);
        }
    }

private:
    const Projection& projection;
    const Picture& picture;
    const int size;
    Faces& faces;
    SampleRow upper, lower;
    int columnsOfFace = -1; // the face whose columns upper and lower hold for all its rows
};

// Rows first to last in chunks of ROWS_PER_CHUNK, each thread taking the next chunk left when
// it is done with one: the rows of the poles, which cost a third more than the others, are
// shared by all threads, and a thread that the machine's other work holds back takes fewer.
constexpr int ROWS_PER_CHUNK = 16;

template <int channels>
void makeChunks(const Projection& projection, const Picture& picture, int size, int first, int last,
                std::atomic<int>& nextChunk, Faces& faces)
{
    RowMaker<channels> maker(projection, picture, size, faces);
    for (int start = first + ROWS_PER_CHUNK * nextChunk++; start < last;
         start = first + ROWS_PER_CHUNK * nextChunk++)
        maker.makeRows(start, std::min(start + ROWS_PER_CHUNK, last));
}

void makeChunksOfAnyPicture(const Projection& projection, const Picture& picture, int size,
                            int first, int last, std::atomic<int>& nextChunk, Faces& faces)
{
    switch (picture.channels) {
    case 1: return makeChunks<1>(projection, picture, size, first, last, nextChunk, faces);
    case 2: return makeChunks<2>(projection, picture, size, first, last, nextChunk, faces);
    case 3: return makeChunks<3>(projection, picture, size, first, last, nextChunk, faces);
    default: return makeChunks<4>(projection, picture, size, first, last, nextChunk, faces);
    }
}

Projection projectionOf(const Picture& picture, int size, double frontLongitude)
{
    Projection projection{picture.width, picture.height, picture.channels, 0,
                          std::vector<float>(2 * size_t(size))};
    const double turns = std::fmod((frontLongitude + 180) / 360, 1.0);
    projection.frontTurns = float(turns < 0 ? turns + 1 : turns);
    if (projection.frontTurns >= 1) // a tiny negative turn rounds up to 1
        projection.frontTurns = 0;
    // The 2 x 2 samples of a texel sit at its quarters: sample j at (j + 0.5) / (2 size).
    for (size_t j = 0; j < projection.p.size(); ++j)
        projection.p[j] = float((2.0 * j + 1) / (2.0 * size) - 1);
    return projection;
}

// Rows first to last of the six faces, counted through them in face order, shared out in
// chunks among `threads` threads (0: one per core).
void makeRowsOnThreads(const Picture& picture, int size, double frontLongitude, int first, int last,
                       int threads, Faces& faces)
{
    const Projection projection = projectionOf(picture, size, frontLongitude);
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
#ifdef __EMSCRIPTEN__
    threads = 1; // the page is built without worker threads
#endif
    const int chunks = (last - first + ROWS_PER_CHUNK - 1) / ROWS_PER_CHUNK;
    threads = std::max(1, std::min(threads, chunks));
    std::atomic<int> nextChunk{0};
    onThreads(unsigned(threads), [&](unsigned int) {
        makeChunksOfAnyPicture(projection, picture, size, first, last, nextChunk, faces);
    });
}

// Sizes the six faces, each zeroed by a thread of its own: one thread zeroing all six took a
// third of the conversion's time on all cores.
void allocateFaces(Faces& faces, int size)
{
    const size_t bytes = 3 * size_t(size) * size;
    onThreads(unsigned(faces.size()), [&](unsigned int face) { faces[face].resize(bytes); });
}

} // namespace

Direction faceDirection(int face, double s, double t)
{
    const FaceAxes& axes = FACE_AXES[face];
    double d[3];
    d[axes.major] = axes.majorSign;
    d[axes.sAxis] = axes.sSign * (2 * s - 1);
    d[axes.tAxis] = axes.tSign * (2 * t - 1);
    return {d[0], d[1], d[2]};
}

FacePoint faceCoordinates(int face, const Direction& direction)
{
    const FaceAxes& axes = FACE_AXES[face];
    const double v[3] = {direction.x, direction.y, direction.z};
    const double ma = std::fabs(v[axes.major]);
    return {(axes.sSign * v[axes.sAxis] / ma + 1) / 2, (axes.tSign * v[axes.tAxis] / ma + 1) / 2};
}

Faces makeFaces(const Picture& picture, int size, double frontLongitude, int threads)
{
    Faces faces;
    allocateFaces(faces, size);
    makeRowsOnThreads(picture, size, frontLongitude, 0, faceset::FACE_COUNT * size, threads, faces);
    return faces;
}

std::vector<unsigned char> makeFace(const Picture& picture, int face, int size,
                                    double frontLongitude, int threads)
{
    Faces faces; // the others stay empty
    faces[face].resize(3 * size_t(size) * size);
    makeRowsOnThreads(picture, size, frontLongitude, face * size, (face + 1) * size, threads,
                      faces);
    return std::move(faces[face]);
}

} // namespace cubemap
