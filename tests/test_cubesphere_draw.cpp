// The fixed-function drawing of Cubesphere, run for real in a compatibility-profile context:
// what each operation draws (counted by a primitives query), where it points the client
// arrays, and the GL state it leaves behind.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>

#include "Cubesphere.h"
#include "GlContext.h"

namespace {

const int SIZE = 64;

class ClientArrayDrawing : public ::testing::Test
{
protected:
    GlContext context{GlContext::Profile::Compatibility, SIZE, SIZE};

    void SetUp() override
    {
        ASSERT_TRUE(context.ok()) << context.error();
        GLint major = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        ASSERT_GE(major, 3) << "primitives queries need GL 3.0";
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }

    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }

    static GLuint primitivesDrawnBy(const std::function<void()>& drawing)
    {
        GLuint query = 0, count = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        drawing();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
        glDeleteQueries(1, &query);
        return count;
    }

    static const void* pointer(GLenum name)
    {
        void* value = nullptr;
        glGetPointerv(name, &value);
        return value;
    }

    static GLint integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    static void expectClientArraysDisabled()
    {
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }

    // The pointers stay set after the arrays are disabled: they show where a draw read from.
    static void expectInterleavedPointersAt(const float* start)
    {
        EXPECT_EQ(pointer(GL_VERTEX_ARRAY_POINTER), start);
        EXPECT_EQ(pointer(GL_NORMAL_ARRAY_POINTER), start + 3);
        EXPECT_EQ(pointer(GL_TEXTURE_COORD_ARRAY_POINTER), start + 6);
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_STRIDE), 32);
        EXPECT_EQ(integer(GL_NORMAL_ARRAY_STRIDE), 32);
        EXPECT_EQ(integer(GL_TEXTURE_COORD_ARRAY_STRIDE), 32);
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_SIZE), 3);
        EXPECT_EQ(integer(GL_TEXTURE_COORD_ARRAY_SIZE), 2);
    }
};

// Odd subdivision, both modes: the vertex layouts differ, the triangle counts do not.
const int S = 3;

TEST_F(ClientArrayDrawing, DrawDrawsEveryTriangleFromTheInterleavedArray)
{
    for (bool smooth : {true, false}) {
        const Cubesphere sphere(1.0f, S, smooth);
        EXPECT_EQ(primitivesDrawnBy([&] { sphere.draw(); }), 12u * S * S);
        expectClientArraysDisabled();
        expectInterleavedPointersAt(sphere.getInterleavedVertices());
    }
}

TEST_F(ClientArrayDrawing, DrawFaceDrawsOneSixthStartingAtThatFace)
{
    for (bool smooth : {true, false}) {
        const Cubesphere sphere(1.0f, S, smooth);
        for (int face = 0; face < 6; ++face) {
            EXPECT_EQ(primitivesDrawnBy([&] { sphere.drawFace(face); }), 2u * S * S);
            expectClientArraysDisabled();
            expectInterleavedPointersAt(sphere.getInterleavedVerticesForFace(face));
        }
    }
}

TEST_F(ClientArrayDrawing, DrawFaceOutsideZeroToFiveMakesNoCall)
{
    const Cubesphere sphere(1.0f, S, true);
    // Leave state that any call of drawFace would change: an enabled array and a pointer.
    static const float sentinel[3] = {0, 0, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, sentinel);
    for (int face : {6, -1, 1000}) {
        EXPECT_EQ(primitivesDrawnBy([&] { sphere.drawFace(face); }), 0u) << "face " << face;
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_EQ(pointer(GL_VERTEX_ARRAY_POINTER), sentinel);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(ClientArrayDrawing, DrawLinesDrawsTheGridAndRestoresLightingAndTexturing)
{
    // Red differs from blue and alpha from 1, so a swapped or dropped channel shows.
    const float color[4] = {1.0f, 0.5f, 0.25f, 0.75f};
    for (bool lightingBefore : {false, true}) {
        const Cubesphere sphere(1.0f, S, !lightingBefore);
        if (lightingBefore)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);

        EXPECT_EQ(primitivesDrawnBy([&] { sphere.drawLines(color); }), 12u * S * S);

        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        // the separate, tightly packed positions
        EXPECT_EQ(pointer(GL_VERTEX_ARRAY_POINTER), sphere.getVertices());
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_STRIDE), 0);
        float current[4] = {}, diffuse[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, current);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(current[c], color[c]);
            EXPECT_FLOAT_EQ(diffuse[c], color[c]);
        }
    }
}

TEST_F(ClientArrayDrawing, DrawWithLinesOffsetsOnlyTheFill)
{
    const Cubesphere sphere(1.0f, S, false);
    const float color[4] = {0, 1, 0, 1};
    EXPECT_EQ(primitivesDrawnBy([&] { sphere.drawWithLines(color); }), 24u * S * S);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    float factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(units, 1.0f);
    expectClientArraysDisabled();
}

// Pixels show that drawFace(f) draws face f itself, not the +X face: with the identity
// transforms the view looks along -Z, so of the sphere's outline +X covers the right edge and
// +Y the top edge, while +Z and -Z cover the centre and reach only sin 45 deg of the radius.
TEST_F(ClientArrayDrawing, DrawFaceCoversOnlyThatFacesPartOfTheView)
{
    const Cubesphere sphere(0.9f, 8, true);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);

    struct Probe
    {
        int face;
        bool centre, right, top;
    };
    const Probe probes[] = {
        {0, false, true, false},  {1, false, false, false}, {2, false, false, true},
        {3, false, false, false}, {4, true, false, false},  {5, true, false, false},
    };
    for (const Probe& probe : probes) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        sphere.drawFace(probe.face);
        glFinish();
        auto lit = [](int x, int y) {
            unsigned char rgba[4] = {};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            return rgba[0] > 128;
        };
        // x = 0.8 on the right edge, y = 0.8 on the top edge, in normalised coordinates
        const int centre = SIZE / 2, near = SIZE * 9 / 10;
        EXPECT_EQ(lit(centre, centre), probe.centre) << "face " << probe.face;
        EXPECT_EQ(lit(near, centre), probe.right) << "face " << probe.face;
        EXPECT_EQ(lit(centre, near), probe.top) << "face " << probe.face;
    }
}

} // namespace
