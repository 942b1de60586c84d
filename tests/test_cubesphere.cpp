// The Cubesphere object: parameters and setters, exact small meshes, counts, per-face access,
// turning inside out and the parameter block.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "Cubesphere.h"

namespace {

// The count is in elements, not bytes or vertices. The result is a snapshot, so a test can keep
// the old contents while the sphere's own arrays are rebuilt or changed.
std::vector<float> copyOf(const float* data, unsigned int count)
{
    return std::vector<float>(data, data + count);
}

std::vector<unsigned int> copyOf(const unsigned int* data, unsigned int count)
{
    return std::vector<unsigned int>(data, data + count);
}

// Three floats per vertex, so the 24 vertices of the smallest mesh give 72 floats.
std::vector<float> positionsOf(const Cubesphere& s)
{
    return copyOf(s.getVertices(), s.getVertexCount() * 3);
}
std::vector<float> normalsOf(const Cubesphere& s)
{
    return copyOf(s.getNormals(), s.getNormalCount() * 3);
}
// Texture coordinates come in pairs, so the factor is 2 here and not 3.
std::vector<float> texCoordsOf(const Cubesphere& s)
{
    return copyOf(s.getTexCoords(), s.getTexCoordCount() * 2);
}
std::vector<unsigned int> indicesOf(const Cubesphere& s)
{
    return copyOf(s.getIndices(), s.getIndexCount());
}
std::vector<unsigned int> lineIndicesOf(const Cubesphere& s)
{
    return copyOf(s.getLineIndices(), s.getLineIndexCount());
}
// The interleaved size is reported in bytes, so it is divided by the size of a float: 24 vertices
// take 768 bytes, which is 192 floats.
std::vector<float> interleavedOf(const Cubesphere& s)
{
    return copyOf(s.getInterleavedVertices(), s.getInterleavedVertexSize() / sizeof(float));
}

// Collects what printSelf writes to std::cout by swapping the stream's buffer for a local one.
std::string printed(const Cubesphere& sphere)
{
    std::ostringstream out;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    sphere.printSelf();
    // The old buffer has to go back before the function returns: out is destroyed then, and
    // std::cout would be left pointing at a dead buffer.
    std::cout.rdbuf(saved);
    return out.str();
}

// Expected sizes of one mesh, given in braces in the order vertices, indices, line indices. The
// last two count array entries: {24, 36, 24} means 12 triangles and 12 line segments.
struct Counts
{
    unsigned int vertices, indices, lineIndices;
};

// Checks that the reported sizes agree with one another. Normals and texture coordinates must
// match the vertices one to one, because a single index addresses all three.
void expectCounts(const Cubesphere& s, Counts expected)
{
    EXPECT_EQ(s.getVertexCount(), expected.vertices);
    EXPECT_EQ(s.getNormalCount(), expected.vertices);
    EXPECT_EQ(s.getTexCoordCount(), expected.vertices);
    // 32 bytes is one interleaved vertex: 3 position, 3 normal and 2 texture floats of 4 bytes
    // each.
    EXPECT_EQ(s.getInterleavedVertexSize(), expected.vertices * 32);
    EXPECT_EQ(s.getIndexCount(), expected.indices);
    EXPECT_EQ(s.getTriangleCount(), expected.indices / 3);
    EXPECT_EQ(s.getIndexSize(), expected.indices * 4);
    EXPECT_EQ(s.getLineIndexCount(), expected.lineIndices);
    EXPECT_EQ(s.getLineIndexSize(), expected.lineIndices * 4);
}

// A cube corner (±1, ±1, ±1) has length sqrt(3), so dividing by that puts it on the unit sphere
// with each coordinate at ±0.577.
const float INV_SQRT3 = 0.57735026f;

// First vertex of each face at s = 1: the top-left corner as seen from outside.
const float FIRST_CORNERS[6][3] = {{1, 1, 1},   {-1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1}, {-1, 1, 1},  {1, 1, -1}};

// Needs a sphere of radius 1. The caller passes the vertices per face because that is the stride
// between faces: with 4 per face, face 2 starts at float 3 * 4 * 2 = 24.
void expectFirstCorners(const Cubesphere& s, unsigned int verticesPerFace)
{
    for (int f = 0; f < 6; ++f)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(s.getVertices()[3 * verticesPerFace * f + a],
                        FIRST_CORNERS[f][a] * INV_SQRT3, 1e-6f)
                << "face " << f << " axis " << a;
}

} // namespace

// At subdivision 1 every face is a single cell, so the full index arrays are short enough to write
// out. The smooth mesh still keeps 4 separate vertices per face, 24 in all, and not 8 shared
// corners.
TEST(Cubesphere, SmoothSubdivisionOneIsExact)
{
    Cubesphere sphere(1.0f, 1, true);
    expectCounts(sphere, {24, 36, 24});

    // Each face repeats the triangles 0-2-1 and 1-2-3, shifted by its 4 vertices: face 1 gives 4,
    // 6, 5 and 5, 6, 7. Both triangles run counter-clockwise seen from outside.
    std::vector<unsigned int> expectedIndices;
    for (unsigned int f = 0; f < 6; ++f)
        for (unsigned int i : {0u, 2u, 1u, 1u, 2u, 3u})
            expectedIndices.push_back(i + 4 * f);
    EXPECT_EQ(indicesOf(sphere), expectedIndices);

    // Two segments per face make 12, one for each edge of the cube. Neighbouring faces share an
    // edge, so the faces do not all contribute the same two sides; for instance face 0 draws 0-2
    // and 0-1, but face 1 draws 4-6 and 6-7.
    const std::vector<unsigned int> expectedLines = {
        0, 2, 0, 1, 4, 6, 6, 7, 8, 10, 8, 9, 12, 13, 13, 15, 16, 18, 16, 17, 20, 22, 22, 23};
    EXPECT_EQ(lineIndicesOf(sphere), expectedLines);
    expectFirstCorners(sphere, 4);
}

// The flat mesh has the same sizes at subdivision 1, but numbers the corners of a cell
// differently: vertices 1 and 2 trade places compared with the smooth mesh. The index lists differ
// for that reason, while winding and drawn edges stay the same.
TEST(Cubesphere, FlatSubdivisionOneIsExact)
{
    Cubesphere sphere(1.0f, 1, false);
    expectCounts(sphere, {24, 36, 24});

    std::vector<unsigned int> expectedIndices;
    for (unsigned int f = 0; f < 6; ++f)
        for (unsigned int i : {0u, 1u, 2u, 2u, 1u, 3u})
            expectedIndices.push_back(i + 4 * f);
    EXPECT_EQ(indicesOf(sphere), expectedIndices);

    const std::vector<unsigned int> expectedLines = {
        0, 1, 0, 2, 4, 5, 5, 7, 8, 9, 8, 10, 12, 14, 14, 15, 16, 17, 16, 18, 20, 21, 21, 23};
    EXPECT_EQ(lineIndicesOf(sphere), expectedLines);
    expectFirstCorners(sphere, 4);

    // One cell per face: its normal is the face's axis.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // With 4 vertices per face, v / 4 is the face number: vertex 13 belongs to face 3, whose axis
    // is -Y.
    for (int v = 0; v < 24; ++v)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(sphere.getNormals()[3 * v + a], axes[v / 4][a], 1e-6f)
                << "vertex " << v << " axis " << a;
}

// For subdivision n, both modes have 36 n² indices and 24 n² line indices. Smooth faces share
// vertices between cells, giving 6 (n + 1)² = 6 * 41² = 10086; flat cells each own 4, giving 24 n²
// = 24 * 1600 = 38400.
TEST(Cubesphere, CountsAtSubdivisionForty)
{
    expectCounts(Cubesphere(1.0f, 40, true), {10086, 57600, 38400});
    expectCounts(Cubesphere(1.0f, 40, false), {38400, 57600, 38400});
}

// Constructor and setter must both raise values below 1 to 1, INT_MIN included, so that a mesh
// never ends up empty.
TEST(Cubesphere, SubdivisionBelowOneBecomesOne)
{
    for (int subdivision : {0, -5, INT_MIN}) {
        Cubesphere sphere(1.0f, subdivision, true);
        EXPECT_EQ(sphere.getSubdivision(), 1);
        expectCounts(sphere, {24, 36, 24});
    }

    Cubesphere sphere(1.0f, 40, false);
    sphere.setSubdivision(0);
    EXPECT_EQ(sphere.getSubdivision(), 1);
    expectCounts(sphere, {24, 36, 24});
    sphere.setSubdivision(-3);
    EXPECT_EQ(sphere.getSubdivision(), 1);
    // A clamped sphere still has to accept a later valid value and rebuild: 2 gives 4 cells per
    // face, hence 24 * 4 vertices and 36 * 4 indices.
    sphere.setSubdivision(2);
    expectCounts(sphere, {96, 144, 96});
}

// Setting the mode already in use must leave the arrays where they are, so pointers a caller
// obtained earlier stay usable.
TEST(Cubesphere, SetSmoothWithCurrentValueTouchesNothing)
{
    for (bool smooth : {true, false}) {
        Cubesphere sphere(1.0f, 3, smooth);
        const float* vertices = sphere.getVertices();
        const float* normals = sphere.getNormals();
        const float* texCoords = sphere.getTexCoords();
        const unsigned int* indices = sphere.getIndices();
        const unsigned int* lines = sphere.getLineIndices();
        const float* interleaved = sphere.getInterleavedVertices();
        // The contents are copied as well, since comparing through the unchanged pointer would
        // only compare the array with itself.
        const std::vector<float> before = interleavedOf(sphere);

        sphere.setSmooth(smooth);

        EXPECT_EQ(sphere.getVertices(), vertices);
        EXPECT_EQ(sphere.getNormals(), normals);
        EXPECT_EQ(sphere.getTexCoords(), texCoords);
        EXPECT_EQ(sphere.getIndices(), indices);
        EXPECT_EQ(sphere.getLineIndices(), lines);
        EXPECT_EQ(sphere.getInterleavedVertices(), interleaved);
        EXPECT_EQ(interleavedOf(sphere), before);
    }
}

// At subdivision 3 the smooth mesh has 6 * 4² = 96 vertices and the flat one 24 * 9 = 216. Indices
// and line indices depend only on the number of cells, so they stay at 36 * 9 = 324 and 24 * 9 =
// 216.
TEST(Cubesphere, SetSmoothSwitchesModeKeepingIndexCounts)
{
    Cubesphere sphere(1.0f, 3, true);
    expectCounts(sphere, {6 * 16, 324, 216});
    sphere.setSmooth(false);
    EXPECT_FALSE(sphere.getSmooth());
    expectCounts(sphere, {24 * 9, 324, 216});
    sphere.setSmooth(true);
    EXPECT_TRUE(sphere.getSmooth());
    expectCounts(sphere, {6 * 16, 324, 216});
}

// Everything but the positions must be bitwise independent of the radius, hence the exact
// comparisons with a unit sphere of the same mode.
TEST(Cubesphere, RadiusChangesPositionsOnly)
{
    for (bool smooth : {true, false}) {
        Cubesphere unit(1.0f, 5, smooth);
        Cubesphere large(1.0f, 5, smooth);
        large.setRadius(2.5f);
        EXPECT_EQ(large.getRadius(), 2.5f);
        EXPECT_EQ(normalsOf(large), normalsOf(unit));
        EXPECT_EQ(texCoordsOf(large), texCoordsOf(unit));
        EXPECT_EQ(indicesOf(large), indicesOf(unit));
        EXPECT_EQ(lineIndicesOf(large), lineIndicesOf(unit));

        const std::vector<float> p1 = positionsOf(unit), p2 = positionsOf(large);
        // This has to stop the test on a mismatch, because the loop below indexes both arrays by
        // the size of the first.
        ASSERT_EQ(p1.size(), p2.size());
        for (size_t i = 0; i < p1.size(); ++i)
            ASSERT_NEAR(p2[i], 2.5f * p1[i], 1e-6f) << "float " << i;

        // Positions are recomputed from the unit grid, not rescaled: back to 1 is exact.
        large.setRadius(1.0f);
        EXPECT_EQ(positionsOf(large), p1);
    }
}

// A cube inscribed in radius r has the edge 2r / sqrt(3): 1.1547 for r = 1. In the other direction
// an edge of 2 needs r = sqrt(3) = 1.7320508.
TEST(Cubesphere, SideLengthIsTheInscribedCubesEdge)
{
    Cubesphere sphere(1.0f, 2, true);
    EXPECT_NEAR(sphere.getSideLength(), 1.1547005f, 1e-6f);
    sphere.setSideLength(2.0f);
    EXPECT_NEAR(sphere.getRadius(), 1.7320508f, 1e-6f);
    EXPECT_NEAR(sphere.getSideLength(), 2.0f, 1e-6f);
    // The mesh was rebuilt at the new radius: a corner of the cube lies on it.
    const float* p = sphere.getVertices();
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.7320508f, 1e-5f);
    // The first vertex is the corner at (+, +, +), so its x is half the edge: 2 / 2 = 1.
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
}

// The faces lie one after another with equal shares of every array. At subdivision 3 the smooth
// mesh has 96 vertices, so face 1 starts 16 vertices in: float 48 for positions, 32 for texture
// coordinates and 128 in the interleaved array.
TEST(Cubesphere, PerFacePointersSplitEveryArrayInSixths)
{
    for (bool smooth : {true, false}) {
        const Cubesphere sphere(1.0f, 3, smooth);
        const unsigned int v = sphere.getVertexCount();
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(sphere.getVerticesForFace(f), sphere.getVertices() + 3 * v * f / 6);
            EXPECT_EQ(sphere.getNormalsForFace(f), sphere.getNormals() + 3 * v * f / 6);
            EXPECT_EQ(sphere.getTexCoordsForFace(f), sphere.getTexCoords() + 2 * v * f / 6);
            EXPECT_EQ(sphere.getInterleavedVerticesForFace(f),
                      sphere.getInterleavedVertices() + 8 * v * f / 6);
        }
        // A face number outside 0 to 5 yields the start of the whole array, the same pointer as
        // face 0, and not null.
        for (int f : {6, -1, 100, INT_MIN}) {
            EXPECT_EQ(sphere.getVerticesForFace(f), sphere.getVertices());
            EXPECT_EQ(sphere.getNormalsForFace(f), sphere.getNormals());
            EXPECT_EQ(sphere.getTexCoordsForFace(f), sphere.getTexCoords());
            EXPECT_EQ(sphere.getInterleavedVerticesForFace(f), sphere.getInterleavedVertices());
        }
    }
}

// Turning inside out takes two changes together: normals are negated and the triangle winding is
// reversed. With only one of them, lighting and back-face culling would disagree about which side
// is the front.
TEST(Cubesphere, ReverseNormalsTurnsInsideOutAndBackExactly)
{
    for (bool smooth : {true, false}) {
        Cubesphere sphere(1.0f, 3, smooth);
        const std::vector<float> normals = normalsOf(sphere);
        const std::vector<float> positions = positionsOf(sphere);
        const std::vector<float> texCoords = texCoordsOf(sphere);
        const std::vector<unsigned int> indices = indicesOf(sphere);
        const std::vector<unsigned int> lines = lineIndicesOf(sphere);

        sphere.reverseNormals();
        const std::vector<float> reversed = normalsOf(sphere);
        const std::vector<float> interleaved = interleavedOf(sphere);
        for (size_t k = 0; k < normals.size() / 3; ++k)
            for (size_t a = 0; a < 3; ++a) {
                ASSERT_EQ(reversed[3 * k + a], -normals[3 * k + a]);
                // Normals start at float 3 of the 8 in an interleaved vertex, after the position.
                // This copy must follow the separate normal array.
                ASSERT_EQ(interleaved[8 * k + 3 + a], -normals[3 * k + a]);
            }
        const std::vector<unsigned int> swapped = indicesOf(sphere);
        // Swapping the first and third index reverses a triangle: (0, 2, 1) becomes (1, 2, 0).
        for (size_t t = 0; t < indices.size(); t += 3) {
            EXPECT_EQ(swapped[t], indices[t + 2]);
            EXPECT_EQ(swapped[t + 1], indices[t + 1]);
            EXPECT_EQ(swapped[t + 2], indices[t]);
        }
        EXPECT_EQ(positionsOf(sphere), positions);
        EXPECT_EQ(texCoordsOf(sphere), texCoords);
        EXPECT_EQ(lineIndicesOf(sphere), lines);

        // Negation and swapping lose no precision, so a second call must restore the values
        // exactly, without a tolerance.
        sphere.reverseNormals();
        EXPECT_EQ(normalsOf(sphere), normals);
        EXPECT_EQ(indicesOf(sphere), indices);
        const std::vector<float> restored = interleavedOf(sphere);
        for (size_t k = 0; k < normals.size() / 3; ++k)
            for (size_t a = 0; a < 3; ++a)
                ASSERT_EQ(restored[8 * k + 3 + a], normals[3 * k + a]);
    }
}

// The block is compared as one string, so labels, padding and line order all count. Numbers appear
// with the stream's default six significant digits: the edge for radius 2.5 is 2.886751... and
// prints as 2.88675, while 1.1547005 prints as 1.1547 without trailing zeros.
TEST(Cubesphere, PrintSelfWritesTheParameterBlock)
{
    EXPECT_EQ(printed(Cubesphere(1.0f, 40, true)), "===== Cubesphere =====\n"
                                                   "        Radius: 1\n"
                                                   "   Side Length: 1.1547\n"
                                                   "   Subdivision: 40\n"
                                                   "    Smoothness: true\n"
                                                   "Triangle Count: 19200\n"
                                                   "   Index Count: 57600\n"
                                                   "  Vertex Count: 10086\n"
                                                   "  Normal Count: 10086\n"
                                                   "TexCoord Count: 10086\n");
    // A fractional radius and the flat mode, whose counts differ from the smooth ones.
    EXPECT_EQ(printed(Cubesphere(2.5f, 3, false)), "===== Cubesphere =====\n"
                                                   "        Radius: 2.5\n"
                                                   "   Side Length: 2.88675\n"
                                                   "   Subdivision: 3\n"
                                                   "    Smoothness: false\n"
                                                   "Triangle Count: 108\n"
                                                   "   Index Count: 324\n"
                                                   "  Vertex Count: 216\n"
                                                   "  Normal Count: 216\n"
                                                   "TexCoord Count: 216\n");
    // Another projection than the default adds its name; the default's block stays as above.
    EXPECT_EQ(printed(Cubesphere(1.0f, 1, true, Projection::EqualArea)),
              "===== Cubesphere =====\n"
              "        Radius: 1\n"
              "   Side Length: 1.1547\n"
              "   Subdivision: 1\n"
              "    Smoothness: true\n"
              "Triangle Count: 12\n"
              "   Index Count: 36\n"
              "  Vertex Count: 24\n"
              "  Normal Count: 24\n"
              "TexCoord Count: 24\n"
              "    Projection: equal-area\n");
}

// Copy construction and assignment must duplicate the arrays, not share them; otherwise changing
// the copy would show up in the original.
TEST(Cubesphere, CopiesOwnTheirArrays)
{
    Cubesphere original(1.0f, 3, false);
    Cubesphere copy(original);
    EXPECT_NE(copy.getInterleavedVertices(), original.getInterleavedVertices());
    EXPECT_EQ(interleavedOf(copy), interleavedOf(original));
    EXPECT_EQ(lineIndicesOf(copy), lineIndicesOf(original));

    const std::vector<float> before = interleavedOf(original);
    copy.setRadius(2.0f);
    copy.reverseNormals();
    EXPECT_EQ(interleavedOf(original), before);

    // Assignment has to carry the current mesh, not just the parameters: the comparison of the
    // interleaved arrays also covers the reversed normals, which the radius says nothing about.
    original = copy;
    EXPECT_EQ(original.getRadius(), 2.0f);
    EXPECT_EQ(interleavedOf(original), interleavedOf(copy));
}

// The normal follows the right-hand rule over p1, p2, p3 and has unit length. Points that span no
// usable area give the zero vector instead of a division by a length near zero.
TEST(Cubesphere, ComputeFaceNormal)
{
    struct Case
    {
        const char* what;
        float p1[3], p2[3], p3[3];
        float expected[3];
    };
    // In the long-edge case the edges from p1 are (0, 0, 4) and (0, 6, 0); their cross product
    // (-24, 0, 0) normalises to (-1, 0, 0). In the last case the points are not collinear, but the
    // cross product is only 2.5e-7 long and counts as degenerate.
    const Case cases[] = {
        {"counter-clockwise in the xy plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"clockwise flips it", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"long edges are normalised", {1, 1, 1}, {1, 1, 5}, {1, 7, 1}, {-1, 0, 0}},
        {"two equal points", {1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}},
        {"collinear points", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"below the length threshold", {0, 0, 0}, {0.0005f, 0, 0}, {0, 0.0005f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        float normal[3] = {9, 9, 9}; // must be overwritten even when degenerate
        Cubesphere::computeFaceNormal(c.p1, c.p2, c.p3, normal);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(normal[a], c.expected[a], 1e-6f) << c.what << ", axis " << a;
    }
}

// The first helper only returns a factor: (3, 0, 4) has length 5, so reaching 10 takes 2. The
// second multiplies the vertex in place, and a negative factor flips every sign.
TEST(Cubesphere, ScaleHelpers)
{
    const float v[3] = {3, 0, 4};
    EXPECT_FLOAT_EQ(Cubesphere::computeScaleForLength(v, 10.0f), 2.0f);
    float w[3] = {1, -2, 0.5f};
    Cubesphere::scaleVertex(w, -2.0f);
    EXPECT_EQ(w[0], -2.0f);
    EXPECT_EQ(w[1], 4.0f);
    EXPECT_EQ(w[2], -1.0f);
}
