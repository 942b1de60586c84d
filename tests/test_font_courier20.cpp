// The compiled-in font: its descriptor lines, its glyph set and boxes, and the atlas pixels.
#include <gtest/gtest.h>

#include <sstream>

#include "BitmapFontData.h"
#include "fonts/fontCourier20.h"

namespace {

// One byte per pixel, so the bitmap holds 256 * 80 = 20480 bytes. The descriptor's scaleW and
// scaleH must state the same size.
const int ATLAS_W = 256, ATLAS_H = 80;

// The text starts with a line feed, so element 0 is an empty line. The line feed at its end adds
// no further element.
std::vector<std::string> descriptorLines()
{
    std::vector<std::string> lines;
    std::istringstream in(fontCourier20);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Printable ASCII gives 95 ids and the upper half of Latin-1 gives 96, together the 191 of the
// descriptor. The control codes 127 to 159 between them have no glyph.
std::vector<int16_t> expectedIds()
{
    std::vector<int16_t> ids;
    for (int16_t id = 32; id <= 126; ++id)
        ids.push_back(id);
    for (int16_t id = 160; id <= 255; ++id)
        ids.push_back(id);
    return ids;
}

// Parses the descriptor anew for each test, while the pixel helpers read the compiled-in bitmap
// directly. Tests can thus hold the parsed boxes against the actual pixels.
class Courier20 : public ::testing::Test
{
protected:
    void SetUp() override { font.parseDescriptor(fontCourier20); }

    // Rows follow one another from the top: pixel (95, 40), the corner of "A", is byte 40 * 256 +
    // 95 = 10335. The coordinates are not checked, so they must lie within the atlas.
    bool pixelSet(int x, int y) const { return bitmapCourier20[y * ATLAS_W + x] != 0; }

    bool anySet(const BitmapCharacter& g) const
    {
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                if (pixelSet(x, y))
                    return true;
        return false;
    }

    BitmapFontData font;
};

} // namespace

TEST_F(Courier20, HeaderLinesAreExact)
{
    const std::string text = fontCourier20;
    EXPECT_EQ(text.find_first_of("\r\t"), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos);
    // front() and back() are undefined on an empty string, so this has to come first.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.back(), '\n');

    const std::vector<std::string> lines = descriptorLines();
    // Five lines come before the glyphs: the empty one, info, common, page and the count. The
    // assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 5u + 191u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "info face=\"Courier New\" size=20 bold=0 italic=0 charset=\"\" unicode=1 "
                        "stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1 outline=0");
    EXPECT_EQ(lines[2], "common lineHeight=20 base=15 scaleW=256 scaleH=80 pages=1 packed=0 "
                        "alphaChnl=1 redChnl=0 greenChnl=0 blueChnl=0");
    EXPECT_EQ(lines[3], "page id=0 data=\"bitmapCourier20\"");
    EXPECT_EQ(lines[4], "chars count=191");
}

TEST_F(Courier20, GlyphLinesHaveTheFieldsInOrderAndAscendingIds)
{
    const std::vector<std::string> lines = descriptorLines();
    const std::vector<int16_t> ids = expectedIds();
    for (size_t i = 0; i < ids.size(); ++i) {
        // Each line is rebuilt from the parsed glyph, which ties the parser's values to the text
        // as well as fixing the order of the fields. at() throws if an id is absent.
        const BitmapCharacter& g = font.getCharacters().at(ids[i]);
        std::ostringstream expected;
        expected << "char id=" << ids[i] << " x=" << g.x << " y=" << g.y << " width=" << g.width
                 << " height=" << g.height << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset
                 << " xadvance=10 page=0 chnl=15";
        EXPECT_EQ(lines[5 + i], expected.str());
    }
}

TEST_F(Courier20, LoadsTheMetricsAndGlyphSetWithoutKerning)
{
    EXPECT_EQ(font.getLineHeight(), 20);
    EXPECT_EQ(font.getBase(), 15);
    EXPECT_EQ(font.getScaleW(), ATLAS_W);
    EXPECT_EQ(font.getScaleH(), ATLAS_H);
    EXPECT_EQ(font.getCharCount(), 191);
    EXPECT_TRUE(font.getKerningTable().empty());
    std::vector<int16_t> ids;
    // The ids are taken in the container's own order, so the comparison below also needs it to
    // iterate by ascending id.
    for (const auto& entry : font.getCharacters())
        ids.push_back(entry.first);
    EXPECT_EQ(ids, expectedIds());
    EXPECT_EQ(sizeof(bitmapCourier20), size_t(ATLAS_W * ATLAS_H));
}

TEST_F(Courier20, FixedRows)
{
    struct Row
    {
        int16_t id, x, y, width, height, xoffset, yoffset;
    };
    // Includes the first and last id of both ranges. The two spaces, 32 and 160, still have a box,
    // 3 x 1 pixels, although it holds no set pixel.
    const Row rows[] = {{32, 51, 73, 3, 1, -1, 19}, {33, 43, 41, 3, 11, 4, 4},
                        {65, 95, 40, 10, 10, 0, 5}, {103, 158, 28, 8, 11, 1, 7},
                        {126, 238, 59, 7, 3, 1, 9}, {160, 55, 72, 3, 1, -1, 19},
                        {255, 211, 0, 10, 13, 0, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const BitmapCharacter& g = font.getCharacters().at(r.id);
        EXPECT_EQ(g.x, r.x);
        EXPECT_EQ(g.y, r.y);
        EXPECT_EQ(g.width, r.width);
        EXPECT_EQ(g.height, r.height);
        EXPECT_EQ(g.xoffset, r.xoffset);
        EXPECT_EQ(g.yoffset, r.yoffset);
        EXPECT_EQ(g.xadvance, 10);
    }
}

TEST_F(Courier20, EveryGlyphFitsItsLineBoxAndTheAtlas)
{
    for (const auto& [id, g] : font.getCharacters()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(g.xadvance, 10);
        EXPECT_EQ(g.page, 0);
        EXPECT_TRUE(g.width >= 1 && g.width <= 10) << g.width;
        EXPECT_TRUE(g.height >= 1 && g.height <= 15) << g.height;
        EXPECT_TRUE(g.xoffset >= -1 && g.xoffset <= 6) << g.xoffset;
        EXPECT_TRUE(g.yoffset >= 0 && g.yoffset <= 19) << g.yoffset;
        // The separate limits on offset and height would allow 19 + 15 = 34, so the sum is held to
        // the line height of 20. The space just fits with 19 + 1.
        EXPECT_LE(g.yoffset + g.height, 20);
        EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= ATLAS_W && g.y + g.height <= ATLAS_H);
    }
}

TEST_F(Courier20, RectanglesKeepOnePixelApart)
{
    const auto& chars = font.getCharacters();
    // Starting b after a visits each pair once and never compares a glyph with itself.
    for (auto a = chars.begin(); a != chars.end(); ++a)
        for (auto b = std::next(a); b != chars.end(); ++b) {
            // Glyph 33 has x 43 and width 3, so a glyph beside it in the same rows must start at x
            // 47 or later, leaving column 46 free.
            const BitmapCharacter &p = a->second, &q = b->second;
            // grown by the 1 px spacing to the right and below, they must still not overlap
            const bool overlap = p.x < q.x + q.width + 1 && q.x < p.x + p.width + 1 &&
                                 p.y < q.y + q.height + 1 && q.y < p.y + p.height + 1;
            EXPECT_FALSE(overlap) << a->first << " and " << b->first;
        }
}

TEST_F(Courier20, PixelsAreFullOrEmptyAndOnlyInsideGlyphs)
{
    // Marks the pixels covered by some glyph box, so that the second pass can find stray ones
    // between the boxes.
    std::vector<bool> inside(ATLAS_W * ATLAS_H, false);
    for (const auto& [id, g] : font.getCharacters()) {
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                inside[y * ATLAS_W + x] = true;
        // The space and the no-break space must be blank; a blank box for any other id would mean
        // a lost glyph or wrong coordinates.
        if (id == 32 || id == 160)
            EXPECT_FALSE(anySet(g)) << id;
        else
            EXPECT_TRUE(anySet(g)) << id;
    }
    for (int i = 0; i < ATLAS_W * ATLAS_H; ++i) {
        const unsigned char v = bitmapCourier20[i];
        // Fatal, so a damaged bitmap gives one message instead of thousands.
        ASSERT_TRUE(v == 0 || v == 255) << "pixel " << i << " is " << int(v);
        ASSERT_TRUE(inside[i] || v == 0) << "pixel " << i << " is set outside every glyph";
    }
}

TEST_F(Courier20, PrintableAsciiIsTenPixelsPerCharacter)
{
    std::string all;
    // The bound matters: c ends at 127, which still fits a signed char.
    for (char c = 32; c <= 126; ++c)
        all += c;
    // 95 characters of 10 pixels each.
    EXPECT_EQ(font.getTextWidth(all.c_str()), 950);
    // Latin-1 bytes reach their glyphs: "ÿé" in Latin-1
    EXPECT_EQ(font.getTextWidth("\xff\xe9"), 20);
    // tab and line feed have no glyph: no advance
    EXPECT_EQ(font.getTextWidth("a\tb\n"), 20);
}

TEST_F(Courier20, CapitalASitsOnTheBaselineOfItsPen)
{
    // xoffset 0, yoffset 5 and height 10 under a base of 15: left 0, top 10, bottom 0
    const std::vector<GlyphQuad> quads = font.layoutText("A");
    ASSERT_EQ(quads.size(), 1u);
    // Quad positions count upwards from the baseline: the top is base - yoffset = 15 - 5 = 10, and
    // subtracting the height gives the bottom.
    const GlyphQuad& a = quads[0];
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 10);
    EXPECT_EQ(a.top - a.glyph.height, 0);
    // Texture coordinates are the box edges divided by the atlas size, with the vertical one
    // growing downwards: rows 40 to 50 of 80 give 0.5 to 0.625.
    EXPECT_FLOAT_EQ(a.glyph.texLeft, 95.0f / 256);
    EXPECT_FLOAT_EQ(a.glyph.texTop, 40.0f / 80);
    EXPECT_FLOAT_EQ(a.glyph.texRight, 105.0f / 256);
    EXPECT_FLOAT_EQ(a.glyph.texBottom, 50.0f / 80);
    // a descender reaches 3 pixels below the baseline
    const GlyphQuad g = font.layoutText("g")[0];
    // With yoffset 7 and height 11 the top is 15 - 7 = 8 and the bottom 8 - 11 = -3.
    EXPECT_EQ(g.top - g.glyph.height, -3);
}
