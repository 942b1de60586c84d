// A sphere meshed from the six faces of a cube, each face a grid pushed onto the sphere by one
// of the projections (equi-angular by default); smooth (shared grid points) or flat (one normal
// per cell), with an interleaved array.
#pragma once

#include <vector>

#include "GrowableArray.h"
#include "Projection.h"

class Cubesphere
{
public:
    // A subdivision of zero or less becomes 1.
    Cubesphere(float radius, int subdivision, bool smooth,
               Projection projection = Projection::Equiangular);

    // Each setter rebuilds the whole mesh, even for an unchanged value (except setSmooth).
    void setRadius(float radius);
    void setSideLength(float side);
    void setSubdivision(int subdivision);
    void setSmooth(bool smooth);
    void setProjection(Projection projection);

    float getRadius() const { return radius; }
    float getSideLength() const { return (float)(radius * 2 / 1.7320508075688772); }
    int getSubdivision() const { return subdivision; }
    bool getSmooth() const { return smooth; }
    Projection getProjection() const { return projection; }

    unsigned int getVertexCount() const { return (unsigned int)vertices.size() / 3; }
    unsigned int getNormalCount() const { return (unsigned int)normals.size() / 3; }
    unsigned int getTexCoordCount() const { return (unsigned int)texCoords.size() / 2; }
    unsigned int getIndexCount() const { return (unsigned int)indices.size(); }
    unsigned int getLineIndexCount() const { return (unsigned int)lineIndices.size(); }
    unsigned int getTriangleCount() const { return getIndexCount() / 3; }

    // Sizes in bytes, for uploads. They are 32-bit: an array above 4 GiB (flat meshes beyond
    // subdivision 2364) does not fit.
    unsigned int getVertexSize() const { return (unsigned int)(vertices.size() * sizeof(float)); }
    unsigned int getNormalSize() const { return (unsigned int)(normals.size() * sizeof(float)); }
    unsigned int getTexCoordSize() const
    {
        return (unsigned int)(texCoords.size() * sizeof(float));
    }
    unsigned int getIndexSize() const
    {
        return (unsigned int)(indices.size() * sizeof(unsigned int));
    }
    unsigned int getLineIndexSize() const
    {
        return (unsigned int)(lineIndices.size() * sizeof(unsigned int));
    }
    unsigned int getInterleavedVertexSize() const
    {
        return (unsigned int)(interleavedVertices.size() * sizeof(float));
    }
    int getInterleavedStride() const { return interleavedStride; }

    const float* getVertices() const { return vertices.data(); }
    const float* getNormals() const { return normals.data(); }
    const float* getTexCoords() const { return texCoords.data(); }
    const unsigned int* getIndices() const { return indices.data(); }
    const unsigned int* getLineIndices() const { return lineIndices.data(); }
    const float* getInterleavedVertices() const { return interleavedVertices.data(); }

    // Start of face 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z in each array; any other face gives the
    // start of the array.
    const float* getVerticesForFace(int face) const { return faceStart(vertices, face); }
    const float* getNormalsForFace(int face) const { return faceStart(normals, face); }
    const float* getTexCoordsForFace(int face) const { return faceStart(texCoords, face); }
    const float* getInterleavedVerticesForFace(int face) const
    {
        return faceStart(interleavedVertices, face);
    }

    // Turns the mesh inside out: negates every normal and reverses every triangle's winding.
    void reverseNormals();

    // Writes the parameter block to standard output.
    void printSelf() const;

#ifndef __EMSCRIPTEN__
    // Fixed-function drawing from the object's own arrays through OpenGL 1.1 client arrays.
    // They need a compatibility-profile context; a core-profile context has no client arrays,
    // and WebGL has none at all.
    void draw() const;
    void drawLines(const float lineColor[4]) const;
    void drawWithLines(const float lineColor[4]) const;
    void drawFace(int face) const;
#endif

    // The +X face grid of n x n unit vectors, row-major: row 0 at the top (+Y), column 0 at the
    // left (+Z), evenly spaced in angle. n = 1 gives the face centre.
    static std::vector<float> getUnitPositiveX(unsigned int pointsPerRow);
    // The same grid, rows and columns, under any projection; the equi-angular one is exactly
    // the grid above.
    static std::vector<float> getUnitPositiveX(unsigned int pointsPerRow, Projection projection);

    // Unit normal of the triangle p1, p2, p3 (counter-clockwise seen from the side it points
    // to); (0, 0, 0) for a degenerate triangle.
    static void computeFaceNormal(const float* p1, const float* p2, const float* p3, float* normal);
    static float computeScaleForLength(const float* v, float length);
    static void scaleVertex(float* v, float scale);

private:
    void build();
    void prepareRows(int face, unsigned int firstRow, unsigned int endRow);
    void clearArrays();

    static const float* faceStart(const GrowableArray<float>& array, int face);

    float radius;
    int subdivision;
    bool smooth;
    Projection projection;
    GrowableArray<float> vertices;
    GrowableArray<float> normals;
    GrowableArray<float> texCoords;
    GrowableArray<unsigned int> indices;
    GrowableArray<unsigned int> lineIndices;
    GrowableArray<float> interleavedVertices;
    int interleavedStride;
    unsigned int vertexCountPerRow;
};
