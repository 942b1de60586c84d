// Text rendering with real GL: pixels read back from a hidden window are compared with the
// atlas, for placement, colour and blending, rounding, rotation, scale, culling and loading.
#include <gtest/gtest.h>

#include <glad/gl.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "BitmapFontData.h"
#include "GlContext.h"
#include "TextRaster.h"
#include "fonts/fontCourier20.h"

using textraster::Pixel;

namespace {

const int SIZE = 256;

struct Rgba
{
    int r, g, b, a;
};

class Framebuffer
{
public:
    void read()
    {
        rgba.assign(SIZE * SIZE * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Row y counted from the bottom, as GL reads them.
    Rgba at(int x, int y) const
    {
        const unsigned char* p = &rgba[(y * SIZE + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    std::set<Pixel> differentFrom(Rgba background) const
    {
        std::set<Pixel> lit;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const Rgba c = at(x, y);
                if (c.r != background.r || c.g != background.g || c.b != background.b)
                    lit.insert({x, y});
            }
        return lit;
    }

private:
    std::vector<unsigned char> rgba;
};

class TextRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.ok()) << context.error();
        ASSERT_TRUE(font.loadFont(fontCourier20, bitmapCourier20));
        font.setWindowSize(SIZE, SIZE);
        clear(0, 0, 0);
    }
    void TearDown() override { font.release(); }

    void clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::set<Pixel> drawn()
    {
        fb.read();
        return fb.differentFrom({0, 0, 0, 255});
    }
    std::set<Pixel> expected(int penX, int penY, const char* text) const
    {
        return textraster::litPixels(font, bitmapCourier20, penX, penY, text);
    }

    GlContext context{GlContext::Profile::Core33, SIZE, SIZE};
    BitmapFontData font;
    Framebuffer fb;
};

} // namespace

TEST_F(TextRender, CapitalAFillsItsTenByTenCellWithTheGlyphPixels)
{
    EXPECT_EQ(font.drawText(1, 100, "A"), 10);
    const std::set<Pixel> lit = drawn();
    ASSERT_EQ(lit, expected(1, 100, "A"));
    int left = SIZE, right = -1, bottom = SIZE, top = -1;
    for (const Pixel& p : lit) {
        left = std::min(left, p.first), right = std::max(right, p.first);
        bottom = std::min(bottom, p.second), top = std::max(top, p.second);
        const Rgba c = fb.at(p.first, p.second);
        EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255) << p.first << "," << p.second;
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 10);
    EXPECT_EQ(bottom, 100);
    EXPECT_EQ(top, 109);
}

TEST_F(TextRender, ColourAndAlphaBlendOverTheBackground)
{
    clear(0, 0, 1); // blue under a reddish text: a swapped channel shows
    const float colour[4] = {1, 0.5f, 0, 0.5f};
    font.setColor(colour[0], colour[1], colour[2], colour[3]);
    font.drawText(10, 10, "W");
    font.setColor(colour);
    font.drawText(30, 10, "W");
    font.setColor(Vector4(colour[0], colour[1], colour[2], colour[3]));
    font.setColor(nullptr); // changes nothing
    font.drawText(50, 10, "W");
    fb.read();

    const std::set<Pixel> glyphs = expected(10, 10, "W W W");
    ASSERT_EQ(fb.differentFrom({0, 0, 255, 255}), glyphs);
    for (const Pixel& p : glyphs) {
        // src * alpha + dst * (1 - alpha) = (0.5, 0.25, 0.5)
        const Rgba c = fb.at(p.first, p.second);
        EXPECT_NEAR(c.r, 128, 1);
        EXPECT_NEAR(c.g, 64, 1);
        EXPECT_NEAR(c.b, 128, 1);
    }
}

// The overlay's pattern: texts in one colour, then a change of colour, then the same pen and
// colour again. Each text must be drawn with the colour and window size in force when it is
// drawn, however many texts before it had the same ones.
TEST_F(TextRender, EachTextUsesTheColourAndSizeInForceWhenDrawn)
{
    const struct
    {
        float r, g, b;
        int x;
    } texts[] = {{1, 1, 1, 10},
                 {1, 1, 1, 40},
                 {1, 0, 0, 70},
                 {0, 1, 0, 70}, // over the red one: the same pen, a new colour
                 {1, 1, 1, 100}};
    for (const auto& t : texts) {
        font.setColor(t.r, t.g, t.b, 1);
        font.drawText((float)t.x, 10, "W");
    }
    fb.read();
    const struct
    {
        int x;
        Rgba seen;
    } results[] = {{10, {255, 255, 255, 255}},
                   {40, {255, 255, 255, 255}},
                   {70, {0, 255, 0, 255}},
                   {100, {255, 255, 255, 255}}};
    for (const auto& result : results) {
        const Pixel inside = *expected(result.x, 10, "W").begin();
        const Rgba c = fb.at(inside.first, inside.second);
        EXPECT_TRUE(c.r == result.seen.r && c.g == result.seen.g && c.b == result.seen.b)
            << "text at x " << result.x << ": " << c.r << "," << c.g << "," << c.b;
    }

    // Half the window size doubles the glyphs: the same pen and colour draw elsewhere.
    clear(0, 0, 0);
    font.setWindowSize(SIZE / 2, SIZE / 2);
    font.drawText(1, 50, "A");
    font.setWindowSize(SIZE, SIZE);
    font.drawText(1, 50, "A");
    fb.read();
    EXPECT_EQ(fb.at(0, 0).r, 0);
    EXPECT_EQ(fb.at(2 * 1 + 1, 2 * 50 + 1).r, 255) << "the doubled A's bottom-left";
    EXPECT_EQ(fb.at(1, 50).r, 255) << "the A at its own size";
}

// A released and reloaded font has a new program, which holds none of the earlier uploads.
TEST_F(TextRender, ReloadedFontDrawsInItsColourAgain)
{
    font.setColor(1, 0, 0, 1);
    font.drawText(1, 100, "A");
    font.release();
    ASSERT_TRUE(font.loadFont(fontCourier20, bitmapCourier20));
    clear(0, 0, 0);
    font.drawText(1, 100, "A");
    ASSERT_EQ(drawn(), expected(1, 100, "A"));
    const Rgba c = fb.at(1, 100);
    EXPECT_TRUE(c.r == 255 && c.g == 0 && c.b == 0) << c.r << "," << c.g << "," << c.b;
}

TEST_F(TextRender, PenRoundsHalfUpAndTruncates)
{
    struct Case
    {
        float x, y;
        int penX, penY;
    };
    const Case cases[] = {{10.4f, 50.4f, 10, 50}, {10.5f, 50.5f, 11, 51}, {-0.7f, 49.6f, 0, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        clear(0, 0, 0);
        font.drawText(c.x, c.y, "Ag");
        EXPECT_EQ(drawn(), expected(c.penX, c.penY, "Ag"));
    }
}

TEST_F(TextRender, AngleNinetyRunsUpwardsFromThePen)
{
    font.setAngle(90);
    EXPECT_EQ(font.drawText(100, 50, "AgA"), 30);
    // A quarter turn counter-clockwise takes the pixel (pen + i, pen + j) to (pen - j - 1,
    // pen + i).
    std::set<Pixel> turned;
    for (const Pixel& p : expected(0, 0, "AgA"))
        turned.insert({100 - p.second - 1, 50 + p.first});
    EXPECT_EQ(drawn(), turned);
}

TEST_F(TextRender, ScaleGrowsGlyphsAboutThePen)
{
    font.setScale(Vector2(2, 2));
    EXPECT_EQ(font.drawText(20, 30, "Ag"), 40);
    std::set<Pixel> doubled;
    for (const Pixel& p : expected(0, 0, "Ag"))
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy)
                doubled.insert({20 + 2 * p.first + dx, 30 + 2 * p.second + dy});
    EXPECT_EQ(drawn(), doubled);
}

TEST_F(TextRender, MirroredTextIsCulledOnlyWhenCullingIsOn)
{
    font.setScale(-1, 1);
    glEnable(GL_CULL_FACE);
    EXPECT_EQ(font.drawText(100, 100, "AbCdE"), -49); // -50 + 0.5 truncated towards zero
    EXPECT_TRUE(drawn().empty());

    glDisable(GL_CULL_FACE);
    font.drawText(100, 100, "AbCdE");
    std::set<Pixel> mirrored;
    for (const Pixel& p : expected(0, 100, "AbCdE"))
        mirrored.insert({100 - p.first - 1, p.second});
    EXPECT_EQ(drawn(), mirrored);
}

TEST_F(TextRender, WidthIsTheScaledSumOfAdvancesRounded)
{
    const struct
    {
        float scale;
        int width;
    } cases[] = {{1, 50}, {1.5f, 75}, {1.25f, 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        font.setScale(c.scale, 1);
        EXPECT_EQ(font.getTextWidth("Hello"), c.width);
        EXPECT_EQ(font.drawText(0, 0, "Hello"), c.width);
    }
    EXPECT_EQ(font.getTextWidth(nullptr), 0);
}

TEST_F(TextRender, PensBeyondTheIntRangeDrawNothingAndMeasureAsUsual)
{
    // Rounding the pen must not go through int, whose conversion is undefined out here.
    for (float far : {3e9f, -3e9f}) {
        SCOPED_TRACE(far);
        clear(0, 0, 0);
        EXPECT_EQ(font.drawText(far, 50, "A"), 10);
        EXPECT_EQ(font.drawText(50, far, "A"), 10);
        EXPECT_TRUE(drawn().empty());
    }
}

TEST_F(TextRender, BytesWithoutGlyphsDrawAndAdvanceNothing)
{
    EXPECT_EQ(font.drawText(5, 60, "A\tA\n"), 20);
    EXPECT_EQ(drawn(), expected(5, 60, "AA"));

    // Latin-1 bytes reach the font's upper glyphs
    clear(0, 0, 0);
    EXPECT_EQ(font.drawText(5, 60, "\xe9\xff"), 20);
    const std::set<Pixel> latin1 = drawn();
    EXPECT_FALSE(latin1.empty());
    EXPECT_EQ(latin1, expected(5, 60, "\xe9\xff"));
}

TEST_F(TextRender, EmptyTextDrawsNothingAndLeavesBindingsClear)
{
    EXPECT_EQ(font.drawText(5, 5, ""), 0);
    EXPECT_EQ(font.drawText(5, 5, nullptr), 0);
    EXPECT_TRUE(drawn().empty());

    font.drawText(5, 5, "x");
    GLint programNow = -1, vaoNow = -1, textureNow = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &programNow);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoNow);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureNow);
    EXPECT_EQ(programNow, 0);
    EXPECT_EQ(vaoNow, 0);
    EXPECT_EQ(textureNow, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(TextRender, LoadingAgainReplacesTheTextureAndKeepsTheProgram)
{
    const GLuint program = font.getProgram(), vao = font.getVao(), vbo = font.getVbo();
    const GLuint oldTexture = font.getTextures().at(0);
    ASSERT_NE(program, 0u);

    EXPECT_FALSE(font.loadFont(nullptr, bitmapCourier20));
    EXPECT_FALSE(font.loadFont(fontCourier20, nullptr));
    ASSERT_EQ(font.getTextures(), std::vector<GLuint>{oldTexture});
    EXPECT_EQ(font.getCharacters().size(), 191u);

    ASSERT_TRUE(font.loadFont("char id=65 width=3\n", bitmapCourier20));
    EXPECT_EQ(font.getProgram(), program);
    EXPECT_EQ(font.getVao(), vao);
    EXPECT_EQ(font.getVbo(), vbo);
    ASSERT_EQ(font.getTextures().size(), 1u);
    EXPECT_FALSE(glIsTexture(oldTexture) && font.getTextures()[0] != oldTexture);
    EXPECT_EQ(font.getCharacters().size(), 1u);
    EXPECT_EQ(font.getLineHeight(), 20); // not in the new descriptor: kept

    // an empty descriptor still gives a font with one texture, and no glyphs
    ASSERT_TRUE(font.loadFont("", bitmapCourier20));
    EXPECT_EQ(font.getTextures().size(), 1u);
    EXPECT_TRUE(font.getCharacters().empty());
    EXPECT_TRUE(font.getKerningTable().empty());

    font.release();
    EXPECT_TRUE(font.getTextures().empty());
    EXPECT_EQ(font.getProgram(), 0u);
    EXPECT_EQ(font.getVao(), 0u);
    EXPECT_EQ(font.getVbo(), 0u);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(font.drawText(0, 0, "A"), 0); // no font any more
}

TEST(TextRenderSmallFont, OddWidthBitmapKerningAndMissingPage)
{
    GlContext context(GlContext::Profile::Core33, SIZE, SIZE);
    ASSERT_TRUE(context.ok()) << context.error();
    // 5 columns: not a multiple of the unpack alignment the caller leaves in force (4), so
    // rows would shear if the upload trusted it. Asymmetric so that flips show.
    const unsigned char bitmap[15] = {255, 0,   0, 0,   0,   //
                                      255, 255, 0, 0,   255, //
                                      0,   0,   0, 255, 255};
    const char* descriptor = "common lineHeight=4 base=3 scaleW=5 scaleH=3\n"
                             "char id=97 x=0 y=0 width=2 height=3 xoffset=0 yoffset=0 xadvance=3\n"
                             "char id=98 x=3 y=1 width=2 height=2 xoffset=1 yoffset=1 xadvance=3\n"
                             "char id=99 x=3 y=1 width=2 height=2 xadvance=3 page=1\n"
                             "kerning first=97 second=98 amount=-1\n";
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    BitmapFontData font;
    ASSERT_TRUE(font.loadFont(descriptor, bitmap));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4); // restored

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    font.setWindowSize(SIZE, SIZE);
    // a, then b pulled 1 left by kerning, then c (page 1 has no texture: skipped), then b
    EXPECT_EQ(font.drawText(10, 20, "abcb"), 11);
    Framebuffer fb;
    fb.read();
    const std::set<Pixel> lit = fb.differentFrom({0, 0, 0, 255});
    const std::set<Pixel> want = {// a: rows 22, 21, 20 from the top of its box down
                                  {10, 22},
                                  {10, 21},
                                  {11, 21},
                                  // b at 3 - 1 + 1 = 3: top row 21, then 20
                                  {14, 21},
                                  {13, 20},
                                  {14, 20},
                                  // second b at 8 + 1 = 9
                                  {20, 21},
                                  {19, 20},
                                  {20, 20}};
    EXPECT_EQ(lit, want);
}

TEST(TextRenderState, WindowSizeProjectionAndZeroSizes)
{
    BitmapFontData font; // no GL needed for the drawing state
    font.setWindowSize(800, 800);
    const Matrix4& m = font.getProjection();
    auto clip = [&](float x, float y) {
        return std::make_pair(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
    };
    EXPECT_EQ(clip(0, 0), std::make_pair(-1.0f, -1.0f));
    EXPECT_EQ(clip(800, 800), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(m[10], -1.0f);
    EXPECT_EQ(m[15], 1.0f);

    // a minimised window keeps the last finite projection
    font.setWindowSize(0, 600);
    font.setWindowSize(640, 0);
    EXPECT_EQ(clip(800, 800), std::make_pair(1.0f, 1.0f));

    EXPECT_EQ(font.drawText(0, 0, "A"), 0); // not loaded: nothing to draw with
}

TEST(TextRenderState, WidthsBeyondTheIntRangeSaturate)
{
    BitmapFontData font; // measuring needs no GL
    font.parseDescriptor("char id=65 xadvance=10\n");
    const struct
    {
        float scale;
        int width;
    } cases[] = {{1e9f, INT_MAX}, {-1e9f, INT_MIN}, {INFINITY, INT_MAX}, {NAN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        font.setScale(c.scale, 1);
        EXPECT_EQ(font.getTextWidth("AAAAA"), c.width);
    }
}
