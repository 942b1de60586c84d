// Geometric properties of the smooth and flat meshes over a table of subdivisions and
// projections: lengths, windings, face layout, texture orientation, the wire-frame's edges and
// the interleaved copy.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Cubesphere.h"

namespace {

// Builds spheres over a table of cases and checks their arrays by geometric rules, then by exact
// bytes. The Mesh fixture holds one sphere for the current case, and its cell() turns a face, row
// and column into vertex numbers for either vertex layout, so one test body serves smooth and flat
// meshes. Welder gives points at the same place one id, which lets the edge and symmetry tests
// look across face borders. The tests after the fixture's build their own spheres: they compare
// projections and setters, hash whole arrays, and build on several threads at once.
struct Vec
{
    float x, y, z;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(Vec a)
{
    return std::sqrt(dot(a, a));
}

// Face axes and, as seen from outside, the directions in which the texture's s grows (right)
// and t shrinks (up): those of the cube-map faces, so a cube-map texture lands upright.
struct FaceFrame
{
    Vec axis, right, up;
};
// Indexed by face number, so the order has to be that of the faces in the sphere's arrays: +X, -X,
// +Y, -Y, +Z, -Z. In each entry right is the cross product of up and axis; for +X, (0, 1, 0) x (1,
// 0, 0) = (0, 0, -1). An entry that breaks this describes a mirrored face.
const FaceFrame FACES[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

struct MeshCase
{
    int subdivision;
    bool smooth;
    // The default lets allCases write {s, smooth} for an equi-angular case.
    Projection projection = Projection::Equiangular;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MeshCase. Without it a failing case is reported as the raw bytes of the struct.
void PrintTo(const MeshCase& c, std::ostream* out)
{
    *out << (c.smooth ? "smooth" : "flat") << ", subdivision " << c.subdivision << ", "
         << projectionName(c.projection);
}

// "equal-area" as "EqualArea"; nothing for the default, whose cases keep their old names.
std::string projectionSuffix(Projection projection)
{
    if (projection == Projection::Equiangular)
        return "";
    std::string suffix;
    bool upper = true;
    for (const char* c = projectionName(projection); *c; ++c) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // hyphen is dropped and the next letter raised instead.
        if (*c == '-') {
            upper = true;
            continue;
        }
        // toupper is undefined for a negative value other than EOF, which a plain char may hold;
        // hence the cast to unsigned char first.
        suffix += upper ? (char)std::toupper((unsigned char)*c) : *c;
        upper = false;
    }
    return suffix;
}

// GoogleTest requires these names to be unique within the suite. Mode, subdivision and projection
// together identify a case: {3, false} becomes "Flat3", and the suffix sets the same pair apart
// under another projection.
std::string caseName(const ::testing::TestParamInfo<MeshCase>& info)
{
    return (info.param.smooth ? "Smooth" : "Flat") + std::to_string(info.param.subdivision) +
           projectionSuffix(info.param.projection);
}

// Every subdivision up to 8 for the default; for the other projections odd and even ones (a
// grid point on the face's centre or not) and a fine grid.
std::vector<MeshCase> allCases()
{
    std::vector<MeshCase> cases;
    for (bool smooth : {true, false}) {
        for (int s = 1; s <= 8; ++s)
            cases.push_back({s, smooth});
        cases.push_back({40, smooth});
        // The default projection is skipped because the lines above already added its 1, 2, 3 and
        // 40; adding them again would give duplicate case names.
        for (Projection projection : PROJECTIONS)
            if (projection != Projection::Equiangular)
                for (int s : {1, 2, 3, 40})
                    cases.push_back({s, smooth, projection});
    }
    return cases;
}

// A radius other than 1 shows positions and normals mixed up; 1.5 is exact in binary.
const float RADIUS = 1.5f;

// GoogleTest constructs a new fixture for each test and case, so the sphere is rebuilt each time
// and no test sees another's state. The members initialise in declaration order and depend on it:
// the sphere reads s and smooth, and the vertex counts read the sphere.
class Mesh : public ::testing::TestWithParam<MeshCase>
{
protected:
    const int s = GetParam().subdivision;
    // A row of s cells has s + 1 grid points.
    const unsigned int n = s + 1;
    const bool smooth = GetParam().smooth;
    const Cubesphere sphere{RADIUS, s, smooth, GetParam().projection};
    const unsigned int vertexCount = sphere.getVertexCount();
    // The six faces have equal shares, stored one after another: n * n vertices each when smooth,
    // 4 * s * s when flat.
    const unsigned int verticesPerFace = vertexCount / 6;

    Vec position(unsigned int k) const
    {
        const float* p = sphere.getVertices() + 3 * k;
        return {p[0], p[1], p[2]};
    }
    Vec normal(unsigned int k) const
    {
        const float* p = sphere.getNormals() + 3 * k;
        return {p[0], p[1], p[2]};
    }

    // Vertex numbers of cell (i, j) of a face: top-left, bottom-left, top-right, bottom-right.
    std::array<unsigned int, 4> cell(int face, unsigned int i, unsigned int j) const
    {
        const unsigned int base = verticesPerFace * face;
        // Smooth cells share their corners with their neighbours, so a corner is found by grid
        // position. With s = 3, n = 4 and 16 vertices per face, cell (1, 2) of face 1 starts at 16
        // + 1 * 4 + 2 = 22 and is {22, 26, 23, 27}: one row down adds n, one column right adds 1.
        if (smooth) {
            const unsigned int k = base + i * n + j;
            return {k, k + n, k + 1, k + n + 1};
        }
        // Flat cells own four consecutive vertices, since each cell needs its own normal. With s =
        // 3 and 36 vertices per face, cell (1, 2) of face 1 starts at 36 + 4 * (1 * 3 + 2) = 56
        // and is {56, 57, 58, 59}.
        const unsigned int k = base + 4 * (i * s + j);
        return {k, k + 1, k + 2, k + 3};
    }
};

TEST_P(Mesh, CountsMatchTheMode)
{
    // Each of the 6 * s * s cells has two triangles of three indices, and on average two line
    // segments of two indices, because neighbouring cells share their edges. For s = 3 that gives
    // 324 triangle indices and 216 line indices in both modes, but 96 vertices when smooth and 216
    // when flat.
    const unsigned int ss = s * s;
    EXPECT_EQ(vertexCount, smooth ? 6 * n * n : 24 * ss);
    EXPECT_EQ(sphere.getNormalCount(), vertexCount);
    EXPECT_EQ(sphere.getTexCoordCount(), vertexCount);
    EXPECT_EQ(sphere.getIndexCount(), 36 * ss);
    EXPECT_EQ(sphere.getLineIndexCount(), 24 * ss);
}

TEST_P(Mesh, PositionsLieOnTheSphereWithUnitNormals)
{
    for (unsigned int k = 0; k < vertexCount; ++k) {
        // Near 1.5 neighbouring floats are about 1.2e-7 apart, so the tolerance allows some 33 of
        // those steps.
        ASSERT_NEAR(length(position(k)), RADIUS, 4e-6f) << "vertex " << k;
        ASSERT_NEAR(length(normal(k)), 1.0f, 4e-6f) << "vertex " << k;
    }
}

// Smooth: the direction from the centre. Flat: the normal of the cell's first triangle, the
// same float on all four corners.
TEST_P(Mesh, NormalsAreRadialOrPerCell)
{
    for (int f = 0; f < 6; ++f) {
        for (unsigned int i = 0; i < n - 1; ++i) {
            for (unsigned int j = 0; j < n - 1; ++j) {
                const auto c = cell(f, i, j);
                // Down the left side crossed with along the top side points outwards, the same
                // turn as the cell's first triangle. It is computed for smooth cells too, but used
                // only for flat ones.
                const Vec flat =
                    cross(position(c[1]) - position(c[0]), position(c[2]) - position(c[0]));
                for (unsigned int corner : c) {
                    const Vec p = position(corner), d = normal(corner);
                    const Vec expected = smooth ? Vec{p.x / RADIUS, p.y / RADIUS, p.z / RADIUS}
                                                : Vec{flat.x / length(flat), flat.y / length(flat),
                                                      flat.z / length(flat)};
                    ASSERT_NEAR(d.x, expected.x, 1e-5f) << "face " << f << " vertex " << corner;
                    ASSERT_NEAR(d.y, expected.y, 1e-5f) << "face " << f << " vertex " << corner;
                    ASSERT_NEAR(d.z, expected.z, 1e-5f) << "face " << f << " vertex " << corner;
                    // The tolerance above would let the corners of a flat cell differ slightly;
                    // these exact comparisons do not.
                    if (!smooth) {
                        ASSERT_EQ(d.x, normal(c[0]).x);
                        ASSERT_EQ(d.y, normal(c[0]).y);
                        ASSERT_EQ(d.z, normal(c[0]).z);
                    }
                }
            }
        }
    }
}

TEST_P(Mesh, TexCoordsStayInUnitSquareAndRepeatPerFace)
{
    const float* t = sphere.getTexCoords();
    for (unsigned int k = 0; k < 2 * vertexCount; ++k) {
        ASSERT_GE(t[k], 0.0f);
        ASSERT_LE(t[k], 1.0f);
    }
    // Starts at face 1 because t already points at face 0. The values are compared exactly, so
    // each face has to repeat the first one bit for bit, signed zeros aside.
    for (int f = 1; f < 6; ++f)
        for (unsigned int k = 0; k < 2 * verticesPerFace; ++k)
            ASSERT_EQ(sphere.getTexCoordsForFace(f)[k], t[k]) << "face " << f;
}

TEST_P(Mesh, FacesSitOnTheirAxesWithCubeMapOrientation)
{
    for (int f = 0; f < 6; ++f) {
        const FaceFrame& frame = FACES[f];
        for (unsigned int k = verticesPerFace * f; k < verticesPerFace * (f + 1); ++k) {
            // The face's axis is the dominant component of each of its points.
            const Vec p = position(k);
            // On an edge shared by two faces the components along both axes are equal in exact
            // arithmetic, so rounding may put either one ahead. The 1e-5 slack admits those
            // points, while a point that belongs well inside another face still fails.
            const float along = dot(p, frame.axis);
            ASSERT_GE(along + 1e-5f, std::fabs(dot(p, frame.right))) << "face " << f;
            ASSERT_GE(along + 1e-5f, std::fabs(dot(p, frame.up))) << "face " << f;
        }
        for (unsigned int i = 0; i < n - 1; ++i) {
            for (unsigned int j = 0; j < n - 1; ++j) {
                const auto c = cell(f, i, j);
                const float* texTopLeft = sphere.getTexCoords() + 2 * c[0];
                const float* texBottomRight = sphere.getTexCoords() + 2 * c[3];
                // Corners 0 and 3 are diagonal, so one pair of vertices shows both coordinates
                // growing across the cell. The next two checks tie that growth to directions in
                // space, which a mirrored or turned face would fail.
                ASSERT_LT(texTopLeft[0], texBottomRight[0]);
                ASSERT_LT(texTopLeft[1], texBottomRight[1]);
                // s grows to the right, t grows downwards
                ASSERT_GT(dot(position(c[2]) - position(c[0]), frame.right), 0) << "face " << f;
                ASSERT_LT(dot(position(c[1]) - position(c[0]), frame.up), 0) << "face " << f;
            }
        }
    }
}

TEST_P(Mesh, TrianglesWindOutwardsAndStayInTheirFace)
{
    const unsigned int* idx = sphere.getIndices();
    const unsigned int perFace = sphere.getIndexCount() / 6;
    for (unsigned int t = 0; t < sphere.getIndexCount(); t += 3) {
        // Whole-number division recovers the face from the position in the index array, which
        // holds the faces in order with equal shares.
        const unsigned int face = t / perFace;
        for (unsigned int c = 0; c < 3; ++c) {
            ASSERT_GE(idx[t + c], verticesPerFace * face) << "index " << t + c;
            ASSERT_LT(idx[t + c], verticesPerFace * (face + 1)) << "index " << t + c;
        }
        const Vec a = position(idx[t]), b = position(idx[t + 1]), c = position(idx[t + 2]);
        // The cross product is the triangle's normal by its winding, and the corner a, seen from
        // the centre of the sphere, points outwards. A positive dot product therefore means
        // counter-clockwise from outside; a triangle with no area gives 0 and fails as well.
        ASSERT_GT(dot(cross(b - a, c - a), a), 0) << "triangle " << t / 3;
    }
    const unsigned int* lines = sphere.getLineIndices();
    const unsigned int linesPerFace = sphere.getLineIndexCount() / 6;
    for (unsigned int l = 0; l < sphere.getLineIndexCount(); ++l) {
        ASSERT_GE(lines[l], verticesPerFace * (l / linesPerFace)) << "line index " << l;
        ASSERT_LT(lines[l], verticesPerFace * (l / linesPerFace + 1)) << "line index " << l;
    }
}

// Welds vertices whose positions agree within float rounding into one point id. Points of
// the grid are far apart compared with the tolerance, so a coarse hash and a neighbour search
// find every partner.
class Welder
{
public:
    // Returns the id of an earlier point within TOLERANCE, or stores p under the next free id. Ids
    // count up from 0 in order of first appearance and index points, so size() grows exactly when
    // a new place is met.
    unsigned int idOf(Vec p)
    {
        const long kx = std::lround(p.x / CELL), ky = std::lround(p.y / CELL),
                   kz = std::lround(p.z / CELL);
        // Two points that should weld can round into different buckets: 0.0004995 goes to bucket 0
        // and 0.0005005 to bucket 1, though they are 1e-6 apart. Searching one bucket to each side
        // on all three axes finds such partners.
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    auto found = buckets.find(key(kx + dx, ky + dy, kz + dz));
                    if (found == buckets.end())
                        continue;
                    for (unsigned int id : found->second)
                        if (length(points[id] - p) < TOLERANCE)
                            return id;
                }
        points.push_back(p);
        buckets[key(kx, ky, kz)].push_back((unsigned int)points.size() - 1);
        return (unsigned int)points.size() - 1;
    }
    size_t size() const { return points.size(); }

private:
    // The one-step search relies on TOLERANCE not exceeding CELL; with a larger tolerance a
    // partner could lie two buckets away and be missed.
    static constexpr float CELL = 1e-3f, TOLERANCE = 1e-5f;
    // Bucket numbers here stay near 1500 in size (1.5 / 1e-3), far below the multiplier, so
    // different buckets get different keys. A shared key would cost time only, because idOf still
    // checks the distance of each candidate.
    static long long key(long x, long y, long z) { return (x * 1000003LL + y) * 1000003LL + z; }
    std::vector<Vec> points;
    std::unordered_map<long long, std::vector<unsigned int>> buckets;
};

using Edge = std::pair<unsigned int, unsigned int>;
// Puts the smaller id first, so an edge compares equal whichever end it is listed from.
Edge undirected(unsigned int a, unsigned int b)
{
    return a < b ? Edge{a, b} : Edge{b, a};
}

TEST_P(Mesh, LinesListEveryCellEdgeOnTheSphereOnce)
{
    Welder welder;
    // Maps vertex numbers to welded ids. Face borders, and all cells of a flat mesh, repeat
    // positions under different vertex numbers, which would make one edge look like several. For s
    // = 3 the 96 smooth or 216 flat vertices become 56 points.
    std::vector<unsigned int> point(vertexCount);
    for (unsigned int k = 0; k < vertexCount; ++k)
        point[k] = welder.idOf(position(k));
    // A closed cube-sphere has 6 s^2 cells, 12 s^2 edges and 6 s^2 + 2 points.
    EXPECT_EQ(welder.size(), 6u * s * s + 2);

    // Each edge is reached from the two cells beside it and the set keeps it once: for s = 3, 54
    // cells have 216 sides, which leaves 108 edges. Fewer or more would mean cells that overlap or
    // do not meet.
    std::set<Edge> cellEdges;
    for (int f = 0; f < 6; ++f)
        for (unsigned int i = 0; i < n - 1; ++i)
            for (unsigned int j = 0; j < n - 1; ++j) {
                const auto c = cell(f, i, j);
                const unsigned int tl = point[c[0]], bl = point[c[1]], tr = point[c[2]],
                                   br = point[c[3]];
                for (Edge e : {undirected(tl, bl), undirected(tl, tr), undirected(bl, br),
                               undirected(tr, br)})
                    cellEdges.insert(e);
            }
    EXPECT_EQ(cellEdges.size(), 12u * s * s);

    // Counts rather than collects, so that an edge drawn twice shows up, for example one on the
    // border of two faces listed by both.
    std::map<Edge, int> drawn;
    const unsigned int* lines = sphere.getLineIndices();
    for (unsigned int l = 0; l < sphere.getLineIndexCount(); l += 2)
        ++drawn[undirected(point[lines[l]], point[lines[l + 1]])];
    for (const auto& [edge, times] : drawn) {
        EXPECT_EQ(times, 1) << "edge " << edge.first << "-" << edge.second;
        EXPECT_EQ(cellEdges.count(edge), 1u) << "edge " << edge.first << "-" << edge.second;
    }
    // The drawn edges were each found among the cell edges, so equal sizes mean that none is left
    // out.
    EXPECT_EQ(drawn.size(), cellEdges.size());
}

TEST_P(Mesh, CellsAreTheTwoTrianglesSplitBottomLeftToTopRight)
{
    const unsigned int* idx = sphere.getIndices();
    // Runs on through all faces, rows and columns without a reset, so the test fixes the order of
    // the cells in the index array as well as the split of each one.
    unsigned int t = 0;
    for (int f = 0; f < 6; ++f)
        for (unsigned int i = 0; i < n - 1; ++i)
            for (unsigned int j = 0; j < n - 1; ++j, t += 6) {
                const auto c = cell(f, i, j);
                const std::array<unsigned int, 6> expected = {c[0], c[1], c[2], c[2], c[1], c[3]};
                for (int e = 0; e < 6; ++e)
                    ASSERT_EQ(idx[t + e], expected[e])
                        << "face " << f << " cell " << i << ", " << j;
            }
}

TEST_P(Mesh, SphereIsMirrorSymmetricInEachAxis)
{
    Welder welder;
    for (unsigned int k = 0; k < vertexCount; ++k)
        welder.idOf(position(k));
    const size_t points = welder.size();
    for (unsigned int k = 0; k < vertexCount; ++k) {
        const Vec p = position(k);
        // idOf adds a point it does not know, so a missing mirror image shows as growth of the
        // welder. The vertices all went in beforehand; otherwise an image could be counted before
        // its partner had been added.
        welder.idOf({-p.x, p.y, p.z});
        welder.idOf({p.x, -p.y, p.z});
        welder.idOf({p.x, p.y, -p.z});
        ASSERT_EQ(welder.size(), points) << "mirror image of vertex " << k << " is missing";
    }
}

TEST_P(Mesh, InterleavedVertexMatchesTheSeparateArrays)
{
    // Eight floats of four bytes: position at 0, normal at 3, texture coordinates at 6. Vertex 2
    // therefore occupies floats 16 to 23.
    ASSERT_EQ(sphere.getInterleavedStride(), 32);
    ASSERT_EQ(sphere.getInterleavedVertexSize(), 32 * vertexCount);
    const float* v = sphere.getInterleavedVertices();
    for (unsigned int k = 0; k < vertexCount; ++k) {
        for (int a = 0; a < 3; ++a) {
            ASSERT_EQ(v[8 * k + a], sphere.getVertices()[3 * k + a]) << "vertex " << k;
            ASSERT_EQ(v[8 * k + 3 + a], sphere.getNormals()[3 * k + a]) << "vertex " << k;
        }
        for (int a = 0; a < 2; ++a)
            ASSERT_EQ(v[8 * k + 6 + a], sphere.getTexCoords()[2 * k + a]) << "vertex " << k;
    }
}

// Runs each TEST_P above once per case, under names such as
// Subdivisions/Mesh.CountsMatchTheMode/Smooth3.
INSTANTIATE_TEST_SUITE_P(Subdivisions, Mesh, ::testing::ValuesIn(allCases()), caseName);

// Copies the array into a vector so that EXPECT_EQ compares the contents; given two pointers it
// would compare addresses.
std::vector<float> floats(const float* data, unsigned int count)
{
    return std::vector<float>(data, data + count);
}
std::vector<unsigned int> uints(const unsigned int* data, unsigned int count)
{
    return std::vector<unsigned int>(data, data + count);
}

// A projection moves the grid points and nothing else: texture coordinates (the cell index
// over the subdivision), triangles and lines are the default's. A face's centre stays on its
// axis. Set on a built mesh, it rebuilds as the constructor would, and other setters keep it.
TEST(MeshProjections, MoveOnlyThePoints)
{
    for (bool smooth : {true, false}) {
        const Cubesphere reference(1.0f, 6, smooth);
        for (Projection projection : PROJECTIONS) {
            SCOPED_TRACE(std::string(projectionName(projection)) + (smooth ? " smooth" : " flat"));
            const Cubesphere sphere(1.0f, 6, smooth, projection);
            EXPECT_EQ(sphere.getProjection(), projection);
            const unsigned int v = sphere.getVertexCount();
            // Stops here on a mismatch, because the comparisons below read v vertices from both
            // meshes.
            ASSERT_EQ(v, reference.getVertexCount());
            EXPECT_EQ(floats(sphere.getTexCoords(), 2 * v),
                      floats(reference.getTexCoords(), 2 * v));
            EXPECT_EQ(uints(sphere.getIndices(), sphere.getIndexCount()),
                      uints(reference.getIndices(), reference.getIndexCount()));
            EXPECT_EQ(uints(sphere.getLineIndices(), sphere.getLineIndexCount()),
                      uints(reference.getLineIndices(), reference.getLineIndexCount()));
            // The default projection is the reference's own, so its positions have to be equal and
            // are left out.
            if (projection != Projection::Equiangular) {
                EXPECT_NE(floats(sphere.getVertices(), 3 * v),
                          floats(reference.getVertices(), 3 * v));
            }

            if (smooth) {
                for (int f = 0; f < 6; ++f) {
                    // Subdivision 6 gives 7 points a row, so row 3, column 3 is the middle: vertex
                    // 3 * 7 + 3 = 24, at float 72 of the face. An odd subdivision has no such
                    // point, and a flat mesh numbers its vertices by cell, hence the test for
                    // smooth.
                    const float* centre = sphere.getVerticesForFace(f) + 3 * (3 * 7 + 3);
                    const Vec axis = FACES[f].axis;
                    EXPECT_EQ(centre[0], axis.x) << "face " << f;
                    EXPECT_EQ(centre[1], axis.y) << "face " << f;
                    EXPECT_EQ(centre[2], axis.z) << "face " << f;
                }
            }

            // Starting from Cube makes setProjection a real change for all the other projections.
            Cubesphere changed(1.0f, 6, smooth, Projection::Cube);
            changed.setProjection(projection);
            EXPECT_EQ(changed.getProjection(), projection);
            EXPECT_EQ(floats(changed.getInterleavedVertices(), 8 * v),
                      floats(sphere.getInterleavedVertices(), 8 * v));
            // Goes through another subdivision and the other mode and ends where it began, so the
            // arrays match again only if these rebuilds kept the projection. The interleaved array
            // holds positions, normals and texture coordinates, so one comparison covers all
            // three.
            changed.setSubdivision(2);
            changed.setSmooth(!smooth);
            changed.setSmooth(smooth);
            changed.setSubdivision(6);
            EXPECT_EQ(floats(changed.getInterleavedVertices(), 8 * v),
                      floats(sphere.getInterleavedVertices(), 8 * v));
        }
    }
}

// The arrays byte for byte as every earlier build made them, so that a faster build cannot
// move a single bit: a 64-bit FNV-1a hash of each array. Odd subdivisions, a radius that is
// not a power of two and a turned mesh reach the roundings and orders that a reordered
// computation would change.
uint64_t hashOf(const void* bytes, size_t size)
{
    // The product wraps modulo 2^64, which is defined for unsigned types and part of the hash.
    // Bytes are taken as they lie in memory, so the expected values also depend on the machine's
    // byte order.
    uint64_t hash = 14695981039346656037ull;
    for (size_t b = 0; b < size; ++b)
        hash = (hash ^ static_cast<const unsigned char*>(bytes)[b]) * 1099511628211ull;
    return hash;
}

// One mesh and its expected hashes. The order of the hashes has to match the order of the checks
// in the test below, which pick them by position.
struct ArrayHashes
{
    int subdivision;
    bool smooth;
    float radius;
    bool reversed;
    // positions, normals, texture coordinates, indices, line indices, interleaved
    uint64_t hashes[6];
};

TEST(MeshArrays, AreBitForBitThoseOfEveryEarlierBuild)
{
    // Some hashes repeat for a reason. A smooth sphere of radius 1 has normals equal to its
    // positions, so the first two agree until the mesh is reversed. The reversed cases of
    // subdivision 40 keep the hashes of positions, texture coordinates and line indices from the
    // unreversed ones; normals, indices and the interleaved array change.
    const ArrayHashes cases[] = {
        {1,
         true,
         1.0f,
         false,
         {0x027190157459e3b5, 0x027190157459e3b5, 0x740706dd5cb8cea5, 0xff4a628add7abc65,
          0xa905d4aaf167c0b5, 0x97142c96f283f6a5}},
        {1,
         false,
         1.0f,
         false,
         {0x1cb90c76cd7953b5, 0xf784dcc3700e3d65, 0xc356f36510d0e465, 0x6ff6487ce9f4a025,
          0x82e93c1ded2cc965, 0xbd87defba88b1935}},
        {3,
         true,
         1.0f,
         false,
         {0xc616ee15d4c01115, 0xc616ee15d4c01115, 0x47659e530cf584ad, 0x3c41c6ca00bc0005,
          0xb6854513ecb44095, 0xfc77dca2afdca28d}},
        {3,
         false,
         1.0f,
         false,
         {0x39a8ac917bfb7ad5, 0xe343cf2a2bf0d2b5, 0x042fdeb2525dd58d, 0xb9f438348961eba5,
          0x05d8148286dfd8a5, 0xcc1a308debf5616d}},
        {7,
         true,
         2.7f,
         false,
         {0x867ff7cc10c0d3b5, 0xf0751455e31f6d65, 0xf36a5a08f3be6bdd, 0x5cf141b1f1b1bec5,
          0x0bb04313ee88aa45, 0x19fd6100450d5145}},
        {7,
         false,
         2.7f,
         false,
         {0xf23ff4c3004abbdd, 0x028a8fe9b5b81a75, 0x47ed899c07cabbed, 0x61212c3437b9c8f5,
          0xf2ece48431b05f95, 0x94d87cd58e3243fd}},
        {40,
         true,
         1.0f,
         false,
         {0xc341c01aee7781f5, 0xc341c01aee7781f5, 0x297741848267a065, 0x8db49672eec95e9b,
          0xd43058295dc4219f, 0xdacb47ce9436e9a5}},
        {40,
         false,
         1.0f,
         false,
         {0x8adaea0621475855, 0x5c1743aa982c0785, 0xd293cfca55d13b45, 0x22fe867043d90225,
          0x710b2de45729c625, 0xa2aee483cf4e8555}},
        {40,
         true,
         1.0f,
         true,
         {0xc341c01aee7781f5, 0x15872df7f63145f5, 0x297741848267a065, 0x6b9cb5f9267abf7f,
          0xd43058295dc4219f, 0x1c2071f3fe738da5}},
        {40,
         false,
         1.0f,
         true,
         {0x8adaea0621475855, 0xa21bb7500c698f85, 0xd293cfca55d13b45, 0xeec2325aa787ec25,
          0x710b2de45729c625, 0xd78021c15bfd5655}},
        {129,
         true,
         1.0f,
         false,
         {0x81137cd07719ac5d, 0x81137cd07719ac5d, 0xd840ae1c689947bd, 0xf95753ce62fc3563,
          0x62ead47ff9d94eae, 0x944074be31e96ead}},
        {129,
         false,
         1.0f,
         false,
         {0x64080471aa1f42c5, 0x303cad06f2ec2935, 0x3557cbbec0bbb7bd, 0xcd243e803a38ecb5,
          0x191fb820affac04d, 0x01fe5575b2676425}},
        // Large enough for each face to be written in two bands of unequal rows (365 rows of
        // points; 181 of cells), on the helper threads.
        {364,
         true,
         1.0f,
         false,
         {0x1b7b286f68c4eaad, 0x1b7b286f68c4eaad, 0xf725487de93e3f05, 0x0581b0d82dabc0c3,
          0x6839eaca4799b28a, 0x18b9e477851f3e15}},
        {181,
         false,
         2.7f,
         false,
         {0x20200d8302c0ff15, 0x5ed9af0f407c1805, 0x77f580b6ec5cabb5, 0x6862a5d118ba2565,
          0xad2c14306fdad541, 0xfc55dae8e0e3c30d}},
    };
    for (const ArrayHashes& c : cases) {
        SCOPED_TRACE("s = " + std::to_string(c.subdivision) + (c.smooth ? " smooth" : " flat") +
                     " radius " + std::to_string(c.radius) + (c.reversed ? " reversed" : ""));
        Cubesphere sphere(c.radius, c.subdivision, c.smooth);
        if (c.reversed)
            sphere.reverseNormals();
        // The sizes passed here are in bytes, unlike the element counts used by the other tests.
        EXPECT_EQ(hashOf(sphere.getVertices(), sphere.getVertexSize()), c.hashes[0]);
        EXPECT_EQ(hashOf(sphere.getNormals(), sphere.getNormalSize()), c.hashes[1]);
        EXPECT_EQ(hashOf(sphere.getTexCoords(), sphere.getTexCoordSize()), c.hashes[2]);
        EXPECT_EQ(hashOf(sphere.getIndices(), sphere.getIndexSize()), c.hashes[3]);
        EXPECT_EQ(hashOf(sphere.getLineIndices(), sphere.getLineIndexSize()), c.hashes[4]);
        EXPECT_EQ(hashOf(sphere.getInterleavedVertices(), sphere.getInterleavedVertexSize()),
                  c.hashes[5]);
    }
}

// Meshes built on several threads at once, as a program may build them, are those built
// alone: the builds share the helper threads, and one that finds them taken writes its bands
// itself. Large enough (18 MB of arrays) to be written on the helpers.
TEST(MeshArrays, BuiltOnSeveralThreadsAtOnceAreThoseBuiltAlone)
{
    // Returns pointers into the sphere's own arrays with their byte sizes, not copies, so the
    // result is valid only while that sphere lives and is not rebuilt.
    const auto arrays = [](const Cubesphere& sphere) {
        return std::vector<std::pair<const void*, size_t>>{
            {sphere.getVertices(), sphere.getVertexSize()},
            {sphere.getNormals(), sphere.getNormalSize()},
            {sphere.getTexCoords(), sphere.getTexCoordSize()},
            {sphere.getIndices(), sphere.getIndexSize()},
            {sphere.getLineIndices(), sphere.getLineIndexSize()},
            {sphere.getInterleavedVertices(), sphere.getInterleavedVertexSize()}};
    };
    // Stays alive until all the threads have joined, since expected points into it and they read
    // it at the same time.
    const Cubesphere alone(1.0f, 100, false);
    const auto expected = arrays(alone);
    std::atomic<int> equal{0};
    std::vector<std::thread> builders;
    for (int t = 0; t < 4; ++t)
        builders.emplace_back([&] {
            const Cubesphere sphere(1.0f, 100, false);
            const auto built = arrays(sphere);
            bool same = true;
            // The size is compared first, and && stops there on a mismatch, so memcmp does not
            // read past the end of a shorter array.
            for (size_t a = 0; a < built.size(); ++a)
                same = same && built[a].second == expected[a].second &&
                       std::memcmp(built[a].first, expected[a].first, built[a].second) == 0;
            // The threads only add to an atomic counter; the one check on it runs after they have
            // finished.
            equal += same ? 1 : 0;
        });
    // Needed before the locals the threads captured by reference go away; destroying a std::thread
    // that was not joined also ends the program.
    for (std::thread& builder : builders)
        builder.join();
    EXPECT_EQ(equal, 4);
}

} // namespace
