// The cube-sphere mesh: the +X face grid, the smooth and flat builds that copy it to the other
// five faces, the interleaved array, and fixed-function drawing from client-side arrays.
#include "Cubesphere.h"

#include "HelperThreads.h"

// The system GL library's 1.1 entry points, not the core-profile loader: the client-array
// drawing below needs the fixed-function interface. A browser has none.
#ifndef __EMSCRIPTEN__
#include <GL/gl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

const float DEG2RAD = 0.017453292f; // pi / 180 as a float
const float FACE_NORMAL_EPSILON = 0.000001f;

// Faces in array order; each derived face is a rotation of +X, so windings carry over.
enum Face { PLUS_X, MINUS_X, PLUS_Y, MINUS_Y, PLUS_Z, MINUS_Z, FACE_COUNT };

// Maps a +X position or normal onto face F; a template, so that each face's loop is written
// without a branch per vertex.
template <int F> inline void mapToFace(const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    switch (F) {
    case MINUS_X: out[0] = -x, out[1] = y, out[2] = -z; break;
    case PLUS_Y: out[0] = -z, out[1] = x, out[2] = -y; break;
    case MINUS_Y: out[0] = -z, out[1] = -x, out[2] = y; break;
    case PLUS_Z: out[0] = -z, out[1] = y, out[2] = x; break;
    case MINUS_Z: out[0] = z, out[1] = y, out[2] = -x; break;
    default: out[0] = x, out[1] = y, out[2] = z; break;
    }
}

// Where the mesh goes: the start of each array, in which face f's part begins f faces in, and
// the size of a face in vertices, triangle indices and line indices.
struct MeshOutput
{
    float* positions;
    float* normals;
    float* texCoords;
    float* interleaved;
    unsigned int* indices;
    unsigned int* lines;
    size_t verticesPerFace, indicesPerFace, linesPerFace;
};

// Writes vertex k of the mesh, given on +X, mapped onto face F, to all four vertex arrays.
template <int F>
inline void writeVertex(const MeshOutput& out, size_t k, const float* position, const float* normal,
                        float s, float t)
{
    float p[3], n[3];
    mapToFace<F>(position, p);
    mapToFace<F>(normal, n);
    float* interleaved = out.interleaved + 8 * k;
    for (int a = 0; a < 3; ++a) {
        out.positions[3 * k + a] = interleaved[a] = p[a];
        out.normals[3 * k + a] = interleaved[3 + a] = n[a];
    }
    out.texCoords[2 * k] = interleaved[6] = s;
    out.texCoords[2 * k + 1] = interleaved[7] = t;
}

// The two sides of each cell a face contributes to the wire-frame, so that every edge on the
// sphere, seams included, is listed exactly once across the six faces.
enum class CellSides { LeftTop, LeftBottom, TopRight };

CellSides cellSidesOf(int face)
{
    switch (face) {
    case MINUS_X:
    case MINUS_Z: return CellSides::LeftBottom;
    case MINUS_Y: return CellSides::TopRight;
    default: return CellSides::LeftTop;
    }
}

// Writes the two edges `sides` of the cell with these corner vertices: four line indices.
inline void writeCellLines(unsigned int* out, CellSides sides, unsigned int topLeft,
                           unsigned int bottomLeft, unsigned int topRight, unsigned int bottomRight)
{
    const unsigned int leftTop[4] = {topLeft, bottomLeft, topLeft, topRight};
    const unsigned int leftBottom[4] = {topLeft, bottomLeft, bottomLeft, bottomRight};
    const unsigned int topRightSides[4] = {topLeft, topRight, topRight, bottomRight};
    const unsigned int* chosen = sides == CellSides::LeftTop      ? leftTop
                                 : sides == CellSides::LeftBottom ? leftBottom
                                                                  : topRightSides;
    std::memcpy(out, chosen, sizeof(leftTop));
}

// Writes cell `cell` of face F from its corners: its two triangles, split from bottom-left to
// top-right, and its `sides` of the wire-frame.
template <int F>
inline void writeCell(const MeshOutput& out, size_t cell, CellSides sides, unsigned int topLeft,
                      unsigned int bottomLeft, unsigned int topRight, unsigned int bottomRight)
{
    const unsigned int triangles[6] = {topLeft,  bottomLeft, topRight,
                                       topRight, bottomLeft, bottomRight};
    std::memcpy(out.indices + out.indicesPerFace * F + 6 * cell, triangles, sizeof triangles);
    writeCellLines(out.lines + out.linesPerFace * F + 4 * cell, sides, topLeft, bottomLeft,
                   topRight, bottomRight);
}

// The +X grid the faces are made from, and what a face's rows need of the mesh.
struct FaceGrid
{
    const float* unit; // n x n unit vectors, row-major
    unsigned int n;
    float radius;
};

// Writes rows [firstRow, endRow) of grid points of face F in the smooth layout, and the cells
// below them: each point is a vertex shared by the cells around it.
template <int F>
void writeSmoothRows(const FaceGrid& grid, const MeshOutput& out, unsigned int firstRow,
                     unsigned int endRow)
{
    const unsigned int n = grid.n;
    const float steps = (float)(n - 1);
    const unsigned int base = (unsigned int)(out.verticesPerFace * F);
    for (unsigned int i = firstRow; i < endRow; ++i) {
        for (unsigned int j = 0; j < n; ++j) {
            const unsigned int k = i * n + j;
            const float* u = grid.unit + 3 * k;
            const float position[3] = {u[0] * grid.radius, u[1] * grid.radius, u[2] * grid.radius};
            writeVertex<F>(out, base + k, position, u, (float)j / steps, (float)i / steps);
        }
    }
    const CellSides sides = cellSidesOf(F);
    for (unsigned int i = firstRow; i < std::min(endRow, n - 1); ++i) {
        for (unsigned int j = 0; j + 1 < n; ++j) {
            const size_t cell = (size_t)i * (n - 1) + j;
            const unsigned int k1 = base + i * n + j, k2 = k1 + n;
            writeCell<F>(out, cell, sides, k1, k2, k1 + 1, k2 + 1);
        }
    }
}

// Writes rows [firstRow, endRow) of cells of face F in the flat layout: four vertices of its
// own per cell, all with the cell's normal, in the order top-left, bottom-left, top-right,
// bottom-right.
template <int F>
void writeFlatRows(const FaceGrid& grid, const MeshOutput& out, unsigned int firstRow,
                   unsigned int endRow)
{
    const unsigned int n = grid.n;
    const float steps = (float)(n - 1);
    const unsigned int base = (unsigned int)(out.verticesPerFace * F);
    const CellSides sides = cellSidesOf(F);
    for (unsigned int i = firstRow; i < endRow; ++i) {
        const float t1 = (float)i / steps, t2 = (float)(i + 1) / steps;
        for (unsigned int j = 0; j + 1 < n; ++j) {
            const float s1 = (float)j / steps, s2 = (float)(j + 1) / steps;
            const float* unitCorners[4] = {
                grid.unit + 3 * (i * n + j), grid.unit + 3 * ((i + 1) * n + j),
                grid.unit + 3 * (i * n + j + 1), grid.unit + 3 * ((i + 1) * n + j + 1)};
            float normal[3];
            Cubesphere::computeFaceNormal(unitCorners[0], unitCorners[1], unitCorners[2], normal);
            const float texCoords[4][2] = {{s1, t1}, {s1, t2}, {s2, t1}, {s2, t2}};
            const size_t cell = (size_t)i * (n - 1) + j;
            const unsigned int k = base + 4 * (unsigned int)cell;
            for (unsigned int c = 0; c < 4; ++c) {
                const float* u = unitCorners[c];
                const float corner[3] = {u[0] * grid.radius, u[1] * grid.radius,
                                         u[2] * grid.radius};
                writeVertex<F>(out, k + c, corner, normal, texCoords[c][0], texCoords[c][1]);
            }
            writeCell<F>(out, cell, sides, k, k + 1, k + 2, k + 3);
        }
    }
}

template <int F>
void writeRows(bool smooth, const FaceGrid& grid, const MeshOutput& out, unsigned int firstRow,
               unsigned int endRow)
{
    if (smooth)
        writeSmoothRows<F>(grid, out, firstRow, endRow);
    else
        writeFlatRows<F>(grid, out, firstRow, endRow);
}

void writeRows(int face, bool smooth, const FaceGrid& grid, const MeshOutput& out,
               unsigned int firstRow, unsigned int endRow)
{
    switch (face) {
    case PLUS_X: writeRows<PLUS_X>(smooth, grid, out, firstRow, endRow); break;
    case MINUS_X: writeRows<MINUS_X>(smooth, grid, out, firstRow, endRow); break;
    case PLUS_Y: writeRows<PLUS_Y>(smooth, grid, out, firstRow, endRow); break;
    case MINUS_Y: writeRows<MINUS_Y>(smooth, grid, out, firstRow, endRow); break;
    case PLUS_Z: writeRows<PLUS_Z>(smooth, grid, out, firstRow, endRow); break;
    case MINUS_Z: writeRows<MINUS_Z>(smooth, grid, out, firstRow, endRow); break;
    default: break;
    }
}

} // namespace

Cubesphere::Cubesphere(float radius, int subdivision, bool smooth, Projection projection)
    : radius(radius), subdivision(subdivision > 0 ? subdivision : 1), smooth(smooth),
      projection(projection), interleavedStride(32),
      vertexCountPerRow((unsigned int)this->subdivision + 1)
{
    build();
}

void Cubesphere::setRadius(float radius)
{
    this->radius = radius;
    build();
}

void Cubesphere::setSideLength(float side)
{
    radius = (float)(side * 1.7320508075688772 * 0.5); // side * sqrt(3) / 2
    build();
}

void Cubesphere::setSubdivision(int subdivision)
{
    this->subdivision = subdivision > 0 ? subdivision : 1;
    vertexCountPerRow = (unsigned int)this->subdivision + 1;
    build();
}

void Cubesphere::setSmooth(bool smooth)
{
    if (this->smooth == smooth)
        return;
    this->smooth = smooth;
    build();
}

void Cubesphere::setProjection(Projection projection)
{
    this->projection = projection;
    build();
}

// Computed in 64 bits: the 32-bit product of a large array's length and the face overflows.
const float* Cubesphere::faceStart(const GrowableArray<float>& array, int face)
{
    if ((unsigned int)face >= FACE_COUNT)
        return array.data();
    return array.data() + array.size() * (unsigned int)face / FACE_COUNT;
}

void Cubesphere::reverseNormals()
{
    const size_t count = normals.size() / 3;
    for (size_t k = 0; k < count; ++k) {
        for (size_t c = 0; c < 3; ++c) {
            normals[3 * k + c] = -normals[3 * k + c];
            interleavedVertices[8 * k + 3 + c] = normals[3 * k + c];
        }
    }
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        std::swap(indices[t], indices[t + 2]);
}

void Cubesphere::printSelf() const
{
    std::cout << "===== Cubesphere =====\n"
              << "        Radius: " << radius << "\n"
              << "   Side Length: " << getSideLength() << "\n"
              << "   Subdivision: " << subdivision << "\n"
              << "    Smoothness: " << (smooth ? "true" : "false") << "\n"
              << "Triangle Count: " << getTriangleCount() << "\n"
              << "   Index Count: " << getIndexCount() << "\n"
              << "  Vertex Count: " << getVertexCount() << "\n"
              << "  Normal Count: " << getNormalCount() << "\n"
              << "TexCoord Count: " << getTexCoordCount() << "\n";
    // The default's block stays as it always was.
    if (projection != Projection::Equiangular)
        std::cout << "    Projection: " << projectionName(projection) << "\n";
    std::cout << std::flush;
}

///////////////////////////////////////////////////////////////////////////////
// the unit grid of the +X face
///////////////////////////////////////////////////////////////////////////////
std::vector<float> Cubesphere::getUnitPositiveX(unsigned int pointsPerRow)
{
    std::vector<float> grid;
    if (pointsPerRow == 0)
        return grid;
    if (pointsPerRow == 1) {
        // No angle step exists for a single point; the face centre is the natural answer.
        grid = {1.0f, 0.0f, 0.0f};
        return grid;
    }

    const float steps = (float)(pointsPerRow - 1);
    // The longitude of a column is the same in every row: take its sine and cosine once.
    std::vector<float> sinLongitude, cosLongitude;
    for (unsigned int j = 0; j < pointsPerRow; ++j) {
        const float a1 = (90.0f * j / steps - 45.0f) * DEG2RAD;
        sinLongitude.push_back((float)std::sin((double)a1));
        cosLongitude.push_back((float)std::cos((double)a1));
    }

    for (unsigned int i = 0; i < pointsPerRow; ++i) {
        const float a2 = (45.0f - 90.0f * i / steps) * DEG2RAD;
        const float s2 = (float)std::sin((double)a2);
        const float c2 = (float)std::cos((double)a2);
        for (unsigned int j = 0; j < pointsPerRow; ++j) {
            const float s1 = sinLongitude[j], c1 = cosLongitude[j];
            // Direction of the meeting line of the longitudinal plane (normal (-s1, 0, -c1))
            // and the latitudinal plane (normal (-s2, c2, 0)).
            const float x = c1 * c2, y = c1 * s2, z = -s1 * c2;
            const float scale = 1.0f / std::sqrt(x * x + y * y + z * z);
            grid.push_back(x * scale);
            grid.push_back(y * scale);
            grid.push_back(z * scale);
        }
    }
    return grid;
}

namespace {

// One grid row of points for the cell coordinate a: the left half computed, the right half its
// mirror image in z.
void writeGridRow(Projection projection, double a, const std::vector<double>& coordinates,
                  float* row)
{
    const size_t steps = coordinates.size() - 1;
    for (size_t j = 0; 2 * j <= steps; ++j) {
        double p[3];
        mapPositiveX(projection, a, coordinates[j], p);
        float* point = row + 3 * j;
        float* mirror = row + 3 * (steps - j);
        point[0] = mirror[0] = (float)p[0];
        point[1] = mirror[1] = (float)p[1];
        mirror[2] = -(float)p[2];
        point[2] = (float)p[2]; // last: the centre column is its own mirror, with z = +0
    }
}

// A grid row as the mirror image in y of another.
void mirrorGridRow(const float* source, size_t points, float* row)
{
    for (size_t k = 0; k < 3 * points; k += 3) {
        row[k] = source[k];
        row[k + 1] = -source[k + 1];
        row[k + 2] = source[k + 2];
    }
}

} // namespace

// Every projection is symmetric in y and in z, so the lower rows mirror the upper ones and the
// right half of a row its left half: a quarter of the points is computed, and the mesh is
// exactly symmetric.
std::vector<float> Cubesphere::getUnitPositiveX(unsigned int pointsPerRow, Projection projection)
{
    if (projection == Projection::Equiangular || pointsPerRow < 2)
        return getUnitPositiveX(pointsPerRow);

    // Row i runs from a = 1 at the top (+Y) downwards, column j from b = 1 at the left (+Z).
    const unsigned int steps = pointsPerRow - 1;
    std::vector<double> coordinates(pointsPerRow);
    for (unsigned int i = 0; i < pointsPerRow; ++i)
        coordinates[i] = gridCoordinate(i, steps);

    const size_t rowFloats = 3 * (size_t)pointsPerRow;
    std::vector<float> grid(rowFloats * pointsPerRow);
    for (unsigned int i = 0; i < pointsPerRow; ++i) {
        float* row = &grid[rowFloats * i];
        if (2 * i > steps)
            mirrorGridRow(&grid[rowFloats * (steps - i)], pointsPerRow, row);
        else
            writeGridRow(projection, coordinates[i], coordinates, row);
    }
    return grid;
}

///////////////////////////////////////////////////////////////////////////////
// the builds: every face written from the +X grid, in bands of rows, on the helper threads too
///////////////////////////////////////////////////////////////////////////////
namespace {

// Meshes of this many bytes of arrays and more are written on the helper threads too.
constexpr size_t SHARED_MESH_BYTES = size_t(4) << 20;
// A band of a face's rows holds at least this much of the interleaved array, the largest:
// threads preparing pages under one 2 MiB page table at once wait on each other's lock.
constexpr size_t BAND_BYTES = size_t(2) << 20;

} // namespace

// Smooth: a face's grid points are vertices shared by the cells around them, their direction
// from the centre their normal. Flat: four vertices of its own per cell, with the cell's normal.
// Every array grows once to its final size; the faces' rows are then written in bands, a band
// at a time to whichever thread is free, each thread making its band's pages present first:
// preparing fresh pages is most of a large build's time, and a thread held up by a slow page
// leaves the other bands to the others. A face's values depend only on the +X grid.
void Cubesphere::build()
{
    const unsigned int n = vertexCountPerRow;
    const size_t cells = (size_t)(n - 1) * (n - 1);
    MeshOutput out;
    out.verticesPerFace = smooth ? (size_t)n * n : 4 * cells;
    out.indicesPerFace = 6 * cells;
    out.linesPerFace = 4 * cells;
    // 64 bytes a vertex in the four vertex arrays, 40 a cell in the two index arrays
    const bool shared = FACE_COUNT * (64 * out.verticesPerFace + 40 * cells) >= SHARED_MESH_BYTES;
    if (shared)
        startHelpers(); // they start while the grid is computed
    const std::vector<float> unit = getUnitPositiveX(n, projection);
    const FaceGrid grid = {unit.data(), n, radius};

    clearArrays();
    const size_t vertexCount = FACE_COUNT * out.verticesPerFace;
    out.positions = vertices.extendUnprepared(3 * vertexCount, 0);
    out.normals = normals.extendUnprepared(3 * vertexCount, 0);
    out.texCoords = texCoords.extendUnprepared(2 * vertexCount, 0);
    out.interleaved = interleavedVertices.extendUnprepared(8 * vertexCount, 0);
    out.indices = indices.extendUnprepared(FACE_COUNT * out.indicesPerFace, 0);
    out.lines = lineIndices.extendUnprepared(FACE_COUNT * out.linesPerFace, 0);

    const size_t rows = smooth ? n : n - 1; // of points, or of cells
    const size_t faceBytes = 8 * sizeof(float) * out.verticesPerFace;
    const size_t bandsPerFace = std::clamp<size_t>(faceBytes / BAND_BYTES, 1, rows);
    std::atomic<size_t> nextBand{0};
    auto writeBands = [&] {
        for (size_t b = nextBand++; b < FACE_COUNT * bandsPerFace; b = nextBand++) {
            const int face = int(b / bandsPerFace);
            const size_t band = b % bandsPerFace;
            const auto firstRow = (unsigned int)(rows * band / bandsPerFace);
            const auto endRow = (unsigned int)(rows * (band + 1) / bandsPerFace);
            prepareRows(face, firstRow, endRow);
            writeRows(face, smooth, grid, out, firstRow, endRow);
        }
    };
    if (shared)
        shareWork(writeBands);
    else
        writeBands();
}

// Makes present the pages of what rows [firstRow, endRow) of face `face` write in each array
// (rows of points when smooth, of cells when flat).
void Cubesphere::prepareRows(int face, unsigned int firstRow, unsigned int endRow)
{
    const size_t n = vertexCountPerRow, f = (size_t)face;
    const size_t firstCell = firstRow * (n - 1);
    const size_t endCell = std::min<size_t>(endRow, n - 1) * (n - 1);
    const size_t firstVertex = smooth ? firstRow * n : 4 * firstCell;
    const size_t endVertex = smooth ? endRow * n : 4 * endCell;
    const size_t verticesPerFace = vertices.size() / 3 / FACE_COUNT;
    const size_t v = verticesPerFace * f + firstVertex, count = endVertex - firstVertex;
    vertices.prepare(3 * v, 3 * count);
    normals.prepare(3 * v, 3 * count);
    texCoords.prepare(2 * v, 2 * count);
    interleavedVertices.prepare(8 * v, 8 * count);
    const size_t cellsPerFace = (n - 1) * (n - 1), cellCount = endCell - firstCell;
    indices.prepare(6 * (cellsPerFace * f + firstCell), 6 * cellCount);
    lineIndices.prepare(4 * (cellsPerFace * f + firstCell), 4 * cellCount);
}

void Cubesphere::computeFaceNormal(const float* p1, const float* p2, const float* p3, float* normal)
{
    normal[0] = normal[1] = normal[2] = 0.0f;

    const float e1x = p2[0] - p1[0], e1y = p2[1] - p1[1], e1z = p2[2] - p1[2];
    const float e2x = p3[0] - p1[0], e2y = p3[1] - p1[1], e2z = p3[2] - p1[2];
    const float cx = e1y * e2z - e1z * e2y;
    const float cy = e1z * e2x - e1x * e2z;
    const float cz = e1x * e2y - e1y * e2x;
    const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (length > FACE_NORMAL_EPSILON) {
        const float scale = 1.0f / length;
        normal[0] = cx * scale;
        normal[1] = cy * scale;
        normal[2] = cz * scale;
    }
}

float Cubesphere::computeScaleForLength(const float* v, float length)
{
    return length / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void Cubesphere::scaleVertex(float* v, float scale)
{
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

///////////////////////////////////////////////////////////////////////////////
// array building
///////////////////////////////////////////////////////////////////////////////
// The interleaved array goes too: the builds write it alongside the other four.
void Cubesphere::clearArrays()
{
    vertices.release();
    normals.release();
    texCoords.release();
    indices.release();
    lineIndices.release();
    interleavedVertices.release();
}

#ifndef __EMSCRIPTEN__
///////////////////////////////////////////////////////////////////////////////
// fixed-function drawing with client-side arrays
///////////////////////////////////////////////////////////////////////////////
namespace {

void enableInterleavedArrays(const float* start, int stride)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, start);
    glNormalPointer(GL_FLOAT, stride, start + 3);
    glTexCoordPointer(2, GL_FLOAT, stride, start + 6);
}

void disableInterleavedArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // namespace

void Cubesphere::draw() const
{
    enableInterleavedArrays(interleavedVertices.data(), interleavedStride);
    glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_INT, indices.data());
    disableInterleavedArrays();
}

void Cubesphere::drawLines(const float lineColor[4]) const
{
    glColor4fv(lineColor);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, lineColor);

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glDrawElements(GL_LINES, (GLsizei)lineIndices.size(), GL_UNSIGNED_INT, lineIndices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
}

void Cubesphere::drawWithLines(const float lineColor[4]) const
{
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    draw();
    glDisable(GL_POLYGON_OFFSET_FILL);
    drawLines(lineColor);
}

// Every face's indices are the +X indices plus the face's first vertex, so the first sixth of
// the index list applied to arrays starting at face f's first vertex draws face f.
void Cubesphere::drawFace(int face) const
{
    if ((unsigned int)face >= FACE_COUNT)
        return;
    enableInterleavedArrays(getInterleavedVerticesForFace(face), interleavedStride);
    glDrawElements(GL_TRIANGLES, (GLsizei)(indices.size() / FACE_COUNT), GL_UNSIGNED_INT,
                   indices.data());
    disableInterleavedArrays();
}
#endif
