// The cube-sphere mesh: the +X face grid, the smooth and flat builds that copy it to the other
// five faces, the interleaved array, and fixed-function drawing from client-side arrays.
#include "Cubesphere.h"

// The system GL library's 1.1 entry points, not the core-profile loader: the client-array
// drawing below needs the fixed-function interface. A browser has none.
#ifndef __EMSCRIPTEN__
#include <GL/gl.h>
#endif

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

// How many faces the arrays still grow by after `face`: each of them by as much as this one.
size_t facesAfter(int face)
{
    return size_t(FACE_COUNT - 1 - face);
}

// Where a derived face's vertices go: its part of each array, written in one pass.
struct FaceVertexOutput
{
    float* positions;
    float* normals;
    float* texCoords;
    float* interleaved;
};

// Writes the `count` +X vertices, read from the interleaved array, mapped onto face F.
template <int F>
void writeDerivedFace(const float* plusX, size_t count, const FaceVertexOutput& out)
{
    for (size_t k = 0; k < count; ++k) {
        const float* in = plusX + 8 * k;
        float* interleaved = out.interleaved + 8 * k;
        float position[3], normal[3];
        mapToFace<F>(in, position);
        mapToFace<F>(in + 3, normal);
        for (int a = 0; a < 3; ++a) {
            out.positions[3 * k + a] = interleaved[a] = position[a];
            out.normals[3 * k + a] = interleaved[3 + a] = normal[a];
        }
        out.texCoords[2 * k] = interleaved[6] = in[6];
        out.texCoords[2 * k + 1] = interleaved[7] = in[7];
    }
}

void writeDerivedFace(int face, const float* plusX, size_t count, const FaceVertexOutput& out)
{
    switch (face) {
    case MINUS_X: writeDerivedFace<MINUS_X>(plusX, count, out); break;
    case PLUS_Y: writeDerivedFace<PLUS_Y>(plusX, count, out); break;
    case MINUS_Y: writeDerivedFace<MINUS_Y>(plusX, count, out); break;
    case PLUS_Z: writeDerivedFace<PLUS_Z>(plusX, count, out); break;
    case MINUS_Z: writeDerivedFace<MINUS_Z>(plusX, count, out); break;
    default: break;
    }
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

void Cubesphere::build()
{
    if (smooth)
        buildVerticesSmooth();
    else
        buildVerticesFlat();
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

std::vector<float> Cubesphere::getUnitPositiveX(unsigned int pointsPerRow, Projection projection)
{
    if (projection == Projection::Equiangular || pointsPerRow < 2)
        return getUnitPositiveX(pointsPerRow);

    // Row i runs from a = 1 at the top (+Y) downwards, column j from b = 1 at the left (+Z).
    const unsigned int steps = pointsPerRow - 1;
    std::vector<double> coordinates(pointsPerRow);
    for (unsigned int i = 0; i < pointsPerRow; ++i)
        coordinates[i] = gridCoordinate(i, steps);

    // Every projection is symmetric in y and in z: the lower half of the rows and the right
    // half of each row are mirror images, which also keeps the mesh exactly symmetric.
    std::vector<float> grid(3 * (size_t)pointsPerRow * pointsPerRow);
    for (unsigned int i = 0; i < pointsPerRow; ++i) {
        float* row = &grid[3 * (size_t)i * pointsPerRow];
        if (2 * i > steps) {
            const float* mirror = &grid[3 * (size_t)(steps - i) * pointsPerRow];
            for (unsigned int k = 0; k < 3 * pointsPerRow; k += 3)
                row[k] = mirror[k], row[k + 1] = -mirror[k + 1], row[k + 2] = mirror[k + 2];
            continue;
        }
        for (unsigned int j = 0; 2 * j <= steps; ++j) {
            double p[3];
            mapPositiveX(projection, coordinates[i], coordinates[j], p);
            float* point = row + 3 * j;
            float* mirror = row + 3 * (steps - j);
            point[0] = mirror[0] = (float)p[0];
            point[1] = mirror[1] = (float)p[1];
            mirror[2] = -(float)p[2];
            point[2] = (float)p[2]; // last: the centre column is its own mirror, with z = +0
        }
    }
    return grid;
}

///////////////////////////////////////////////////////////////////////////////
// smooth build: grid points shared by the cells of a face, normal = direction from the centre
///////////////////////////////////////////////////////////////////////////////
void Cubesphere::buildVerticesSmooth()
{
    const unsigned int n = vertexCountPerRow;
    const std::vector<float> unit = getUnitPositiveX(n, projection);
    clearArrays();

    const float steps = (float)(n - 1);
    for (unsigned int i = 0; i < n; ++i) {
        for (unsigned int j = 0; j < n; ++j) {
            const unsigned int k = i * n + j;
            const float* p = &unit[3 * k];
            addVertex(p[0] * radius, p[1] * radius, p[2] * radius);
            addNormal(p[0], p[1], p[2]);
            addTexCoord((float)j / steps, (float)i / steps);
            addInterleavedVertex(k);
            if (i < n - 1 && j < n - 1) {
                const unsigned int k1 = k, k2 = k + n;
                addIndices(k1, k2, k1 + 1);
                addIndices(k1 + 1, k2, k2 + 1);
                // left and top edges of the cell
                lineIndices.append({k1, k2, k1, k1 + 1});
            }
        }
    }

    const unsigned int plusXVertexCount = (unsigned int)vertices.size() / 3;
    const unsigned int plusXIndexCount = (unsigned int)indices.size();
    const unsigned int plusXLineCount = (unsigned int)lineIndices.size();
    for (int face = MINUS_X; face < FACE_COUNT; ++face) {
        const unsigned int base = (unsigned int)vertices.size() / 3;
        appendDerivedFaceVertices(face, plusXVertexCount);
        appendDerivedFaceIndices(face, base, plusXIndexCount);

        const CellSides sides = cellSidesOf(face);
        unsigned int* out = lineIndices.extend(plusXLineCount, facesAfter(face));
        const unsigned int* plusX = lineIndices.data();
        for (unsigned int g = 0; g < plusXLineCount; g += 4) {
            // the +X cell's (k1, k2, k1, k1 + 1): top-left, bottom-left, top-left, top-right
            const unsigned int bottomLeft = base + plusX[g + 1];
            writeCellLines(out + g, sides, base + plusX[g], bottomLeft, base + plusX[g + 3],
                           bottomLeft + 1);
        }
    }
}

///////////////////////////////////////////////////////////////////////////////
// flat build: four private vertices per cell, all with the cell's normal
///////////////////////////////////////////////////////////////////////////////
void Cubesphere::buildVerticesFlat()
{
    const unsigned int n = vertexCountPerRow;
    const std::vector<float> unit = getUnitPositiveX(n, projection);
    clearArrays();

    const float steps = (float)(n - 1);
    unsigned int k = 0;
    for (unsigned int i = 0; i + 1 < n; ++i) {
        const float t1 = (float)i / steps, t2 = (float)(i + 1) / steps;
        for (unsigned int j = 0; j + 1 < n; ++j) {
            const float s1 = (float)j / steps, s2 = (float)(j + 1) / steps;
            const float* unitCorners[4] = {&unit[3 * (i * n + j)], &unit[3 * ((i + 1) * n + j)],
                                           &unit[3 * (i * n + j + 1)],
                                           &unit[3 * ((i + 1) * n + j + 1)]};
            float corners[4][3];
            for (int c = 0; c < 4; ++c)
                for (int a = 0; a < 3; ++a)
                    corners[c][a] = unitCorners[c][a] * radius;
            float normal[3];
            computeFaceNormal(unitCorners[0], unitCorners[1], unitCorners[2], normal);
            const float texCoordsOfCorners[4][2] = {{s1, t1}, {s1, t2}, {s2, t1}, {s2, t2}};

            addVertices(corners[0], corners[1], corners[2], corners[3]);
            addNormals(normal, normal, normal, normal);
            addTexCoords(texCoordsOfCorners[0], texCoordsOfCorners[1], texCoordsOfCorners[2],
                         texCoordsOfCorners[3]);
            for (unsigned int c = 0; c < 4; ++c)
                addInterleavedVertex(k + c);
            addIndices(k, k + 1, k + 2);
            addIndices(k + 2, k + 1, k + 3);
            // left and top edges of the cell
            lineIndices.append({k, k + 1, k, k + 2});
            k += 4;
        }
    }

    const unsigned int plusXVertexCount = (unsigned int)vertices.size() / 3;
    const unsigned int plusXIndexCount = (unsigned int)indices.size();
    const unsigned int cellCount = plusXVertexCount / 4;
    for (int face = MINUS_X; face < FACE_COUNT; ++face) {
        const unsigned int base = (unsigned int)vertices.size() / 3;
        appendDerivedFaceVertices(face, plusXVertexCount);
        appendDerivedFaceIndices(face, base, plusXIndexCount);

        const CellSides sides = cellSidesOf(face);
        unsigned int* out = lineIndices.extend(4 * (size_t)cellCount, facesAfter(face));
        for (unsigned int c = 0; c < cellCount; ++c) {
            const unsigned int b = base + 4 * c; // corners in the order TL, BL, TR, BR
            writeCellLines(out + 4 * c, sides, b, b + 1, b + 2, b + 3);
        }
    }
}

// Appends the +X vertices mapped onto `face` to all four vertex arrays in one pass. Each
// array grows once for the whole face; the +X entries are read afterwards, by their place at
// the start of the interleaved array, since growing may move the arrays.
void Cubesphere::appendDerivedFaceVertices(int face, unsigned int plusXVertexCount)
{
    const size_t count = plusXVertexCount;
    const size_t after = facesAfter(face);
    FaceVertexOutput out;
    out.positions = vertices.extend(3 * count, after);
    out.normals = normals.extend(3 * count, after);
    out.texCoords = texCoords.extend(2 * count, after);
    out.interleaved = interleavedVertices.extend(8 * count, after);
    writeDerivedFace(face, interleavedVertices.data(), count, out);
}

void Cubesphere::appendDerivedFaceIndices(int face, unsigned int base, unsigned int plusXIndexCount)
{
    unsigned int* out = indices.extend(plusXIndexCount, facesAfter(face));
    const unsigned int* plusX = indices.data();
    for (unsigned int i = 0; i < plusXIndexCount; ++i)
        out[i] = base + plusX[i];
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

void Cubesphere::addVertices(const float* v1, const float* v2, const float* v3, const float* v4)
{
    for (const float* v : {v1, v2, v3, v4})
        addVertex(v[0], v[1], v[2]);
}

void Cubesphere::addNormals(const float* n1, const float* n2, const float* n3, const float* n4)
{
    for (const float* n : {n1, n2, n3, n4})
        addNormal(n[0], n[1], n[2]);
}

void Cubesphere::addTexCoords(const float* t1, const float* t2, const float* t3, const float* t4)
{
    for (const float* t : {t1, t2, t3, t4})
        addTexCoord(t[0], t[1]);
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
