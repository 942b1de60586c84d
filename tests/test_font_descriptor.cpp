// Reading font descriptors on the CPU: number and field parsing, the per-line rules of the
// char and kerning lines, metrics that persist, and a descriptor as font tools write them.
#include <gtest/gtest.h>

#include <climits>

#include "BitmapFontData.h"

namespace {

// Returns a reference into the font's own table, so the result must not be used after a later
// parse that drops the glyph. A missing id yields a shared default glyph instead of inserting one
// or failing. Zero fields therefore do not prove that the glyph exists, which is why the tests
// also check the table's size or count().
const BitmapCharacter& glyph(const BitmapFontData& font, int16_t id)
{
    static const BitmapCharacter none{};
    const auto found = font.getCharacters().find(id);
    return found == font.getCharacters().end() ? none : found->second;
}

} // namespace

// The text is read as far as it forms a decimal number: 3.5 stops at the point and gives 3, and
// 0x10 stops at the x and gives 0. Values outside int16_t saturate instead of wrapping, so 32768
// becomes 32767, not -32768.
TEST(FontDescriptor, NumbersParseAsDecimalStreamExtraction)
{
    struct Case
    {
        const char* field;
        const char* key;
        int16_t value;
    };
    const Case cases[] = {
        {"x=12", "x", 12},
        {"xoffset=-1", "xoffset", -1},
        {"x=+7", "x", 7},
        {"x=3.5", "x", 3},
        {"x=0x10", "x", 0},
        {"width=abc", "width", 0},
        {"x=-", "x", 0},
        {"id=32767", "id", 32767},
        {"id=32768", "id", SHRT_MAX},
        {"id=-32769", "id", SHRT_MIN},
        {"id=99999999999999999999999", "id", SHRT_MAX},
        {"x=", "x", 0}, // no number at all stores 0
        {"x", "x", 0},
        {"x==5", "x", 5},  // runs of '=' act as one
        {"x=5=7", "x", 5}, // further pieces are ignored
        {"=5", "5", 0},    // no key: the value becomes the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Seeded so that a call which leaves the key unwritten shows up as "stale".
        std::string key = "stale";
        int16_t value = 1234; // must not survive an empty value
        BitmapFontData::getFieldAndValue(c.field, key, value);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(value, c.value);
    }
}

TEST(FontDescriptor, TextValuesAndQuotes)
{
    std::string key, value;
    BitmapFontData::getFieldAndValue("file=\"font.png\"", key, value);
    EXPECT_EQ(key, "file");
    // Splitting a field keeps the quotes; removing them is a separate step that the caller takes
    // for text values.
    EXPECT_EQ(value, "\"font.png\"");
    BitmapFontData::trimQuotes(value);
    EXPECT_EQ(value, "font.png");

    // Both strings still hold the previous field here, so the checks also prove that an empty
    // value overwrites the old text.
    BitmapFontData::getFieldAndValue("charset=", key, value);
    EXPECT_EQ(key, "charset");
    EXPECT_EQ(value, "");

    // The single character x carries no quotes and is still removed, so trimQuotes is meant only
    // for values known to be quoted.
    for (std::string shortOne : {"\"\"", "x"}) {
        BitmapFontData::trimQuotes(shortOne);
        EXPECT_EQ(shortOne, "");
    }
}

TEST(FontDescriptor, CharLinesFollowTheirIdKey)
{
    BitmapFontData font;
    font.parseDescriptor("char id=65 x=1 width=7 xadvance=9\n"
                         "char id=65 y=2\n"             // a second id=65 resets the glyph
                         "char x=5 id=70 y=3\n"         // x before the id goes to glyph 0
                         "char id=71 x=4 id=72 y=6\n"); // a second id switches glyphs
    const BitmapCharacter& a = glyph(font, 65);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 2);
    EXPECT_EQ(a.width, 0);
    EXPECT_EQ(a.xadvance, 0);
    EXPECT_EQ(glyph(font, 0).x, 5);
    EXPECT_EQ(glyph(font, 70).x, 0);
    EXPECT_EQ(glyph(font, 70).y, 3);
    EXPECT_EQ(glyph(font, 71).x, 4);
    EXPECT_EQ(glyph(font, 72).y, 6);
    // The entries are 65, 0, 70, 71 and 72: the implicit glyph 0 takes a place of its own, and the
    // repeated 65 does not.
    EXPECT_EQ(font.getCharacters().size(), 5u);
}

TEST(FontDescriptor, KerningLines)
{
    BitmapFontData font;
    // An amount is stored under the pair read so far on its own line. The third line starts again
    // from (0, 0) and does not inherit (32, 65) from the line before.
    font.parseDescriptor("kerning first=32 second=65 amount=-1\n"
                         "kerning first=32 second=65 amount=-3\n" // the same pair replaces
                         "kerning amount=2 first=7 second=8\n"    // stored under (0, 0)
                         "kerning first=9 amount=4\n");           // second defaults to 0
    // Comparing the whole table also rules out stray entries: four lines leave three pairs, with
    // -3 in place of -1.
    const BitmapFontData::KerningTable expected = {{{0, 0}, 2}, {{9, 0}, 4}, {{32, 65}, -3}};
    EXPECT_EQ(font.getKerningTable(), expected);
}

TEST(FontDescriptor, TagsAndKeysAreExactAndCaseSensitive)
{
    BitmapFontData font;
    font.parseDescriptor("common lineheight=99 Base=99 lineHeight=20\n"
                         "Common base=99\n"
                         "chars count=3 count=2\n"
                         "info lineHeight=99\n"
                         "char  id=66 X=9 pages=1 chnl=15\n"
                         "   \n"
                         "charX id=67\n");
    EXPECT_EQ(font.getLineHeight(), 20);
    // Neither Base on a common line nor base on a Common line matches, so the metric keeps its
    // initial 0.
    EXPECT_EQ(font.getBase(), 0);
    // The last count on the line wins. It is the number the descriptor declares, not the number of
    // glyphs stored, which is 1 here.
    EXPECT_EQ(font.getCharCount(), 2);
    ASSERT_EQ(font.getCharacters().size(), 1u);
    EXPECT_EQ(glyph(font, 66).x, 0);
}

TEST(FontDescriptor, MetricsPersistAcrossLoadsButTablesDoNot)
{
    BitmapFontData font;
    font.parseDescriptor("common lineHeight=20 base=15 scaleW=256 scaleH=80\n"
                         "char id=65 x=95 y=40 width=10 height=10\n"
                         "kerning first=65 second=65 amount=1\n");
    EXPECT_FLOAT_EQ(font.getInvScaleW(), 1.0f / 256);
    EXPECT_FLOAT_EQ(font.getInvScaleH(), 1.0f / 80);
    const BitmapCharacter& a = glyph(font, 65);
    // Texture edges are pixel edges divided by the page size: right is (95 + 10) / 256 and bottom
    // is (40 + 10) / 80.
    EXPECT_FLOAT_EQ(a.texLeft, 95.0f / 256);
    EXPECT_FLOAT_EQ(a.texTop, 40.0f / 80);
    EXPECT_FLOAT_EQ(a.texRight, 105.0f / 256);
    EXPECT_FLOAT_EQ(a.texBottom, 50.0f / 80);

    // This line leaves out lineHeight and scaleH, so 20 and 80 carry over. Glyph 65 is dropped, so
    // the reference a must not be read from here on.
    font.parseDescriptor("common base=12 scaleW=128\nchar id=66\n");
    EXPECT_EQ(font.getLineHeight(), 20);
    EXPECT_EQ(font.getBase(), 12);
    EXPECT_EQ(font.getScaleW(), 128);
    EXPECT_EQ(font.getScaleH(), 80);
    // The stored inverse has to follow a changed scaleW, or texture coordinates would still be
    // scaled for a page 256 wide.
    EXPECT_FLOAT_EQ(font.getInvScaleW(), 1.0f / 128);
    EXPECT_EQ(font.getCharacters().count(65), 0u);
    EXPECT_EQ(font.getCharacters().count(66), 1u);
    EXPECT_TRUE(font.getKerningTable().empty());
}

TEST(FontDescriptor, ReadsWhatFontToolsWrite)
{
    // Quoted names with spaces, padded columns, CR LF line ends and a kernings count line.
    const char* descriptor =
        "info face=\"Courier New Bold\" size=-20 bold=1 italic=0 charset=\"\" unicode=1 "
        "stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1 outline=0\r\n"
        "common lineHeight=22 base=17 scaleW=128 scaleH=64 pages=1 packed=0 alphaChnl=0 "
        "redChnl=4 greenChnl=4 blueChnl=4\r\n"
        "page id=0 file=\"courier bold_0.png\"\r\n"
        "chars count=2\r\n"
        "char id=65   x=0     y=0     width=11    height=12    xoffset=-1    yoffset=5     "
        "xadvance=10    page=0  chnl=15\r\n"
        "char id=86   x=12    y=0     width=11    height=12    xoffset=-1    yoffset=5     "
        "xadvance=10    page=0  chnl=15\r\n"
        "kernings count=1\r\n"
        "kerning first=65  second=86  amount=-1  \r\n";
    BitmapFontData font;
    font.parseDescriptor(descriptor);

    EXPECT_EQ(font.getLineHeight(), 22);
    EXPECT_EQ(font.getBase(), 17);
    EXPECT_EQ(font.getScaleW(), 128);
    EXPECT_EQ(font.getScaleH(), 64);
    // In the text a carriage return directly follows the 2, so this also shows that CR does not
    // spoil the last number on a line.
    EXPECT_EQ(font.getCharCount(), 2); // the kernings count line is not the chars line
    ASSERT_EQ(font.getCharacters().size(), 2u);
    const BitmapCharacter& v = glyph(font, 86);
    EXPECT_EQ(v.x, 12);
    EXPECT_EQ(v.width, 11);
    EXPECT_EQ(v.height, 12);
    EXPECT_EQ(v.xoffset, -1);
    EXPECT_EQ(v.yoffset, 5);
    EXPECT_EQ(v.xadvance, 10);
    // The extra parentheses keep the preprocessor from splitting the braced initialiser at its
    // commas into several macro arguments.
    EXPECT_EQ(font.getKerningTable(), (BitmapFontData::KerningTable{{{65, 86}, -1}}));
    // "AV": two advances and the kerning between them
    EXPECT_EQ(font.getTextWidth("AV"), 19);
}
