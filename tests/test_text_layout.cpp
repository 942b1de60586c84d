// Measuring and placing text on the CPU, at the ends of the int range: a line of 70000 glyphs
// of the widest advance a descriptor holds (32767) passes 2^31 pixels.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BitmapFontData.h"

namespace {

const std::string LONG_LINE(70000, 'W'); // 70000 x 32767 = 2293690000 > INT_MAX

class WideGlyphs : public ::testing::Test
{
protected:
    void SetUp() override { font.parseDescriptor("char id=87 xoffset=3 xadvance=32767\n"); }

    BitmapFontData font; // measuring and layout need no GL
};

TEST_F(WideGlyphs, WidthPastTheIntRangeSaturates)
{
    EXPECT_EQ(font.getTextWidth(LONG_LINE.c_str()), INT_MAX);
    // The scale applies to the whole width, so half of it is in range again.
    font.setScale(0.5f, 1);
    EXPECT_NEAR(font.getTextWidth(LONG_LINE.c_str()), 2293690000.0 / 2, 512);
    font.setScale(-1, 1);
    EXPECT_EQ(font.getTextWidth(LONG_LINE.c_str()), INT_MIN);
}

// Positions grow with the pen and stop at INT_MAX instead of wrapping to negative values.
TEST_F(WideGlyphs, LayoutPositionsSaturateAndNeverWrap)
{
    const std::vector<GlyphQuad> quads = font.layoutText(LONG_LINE.c_str());
    ASSERT_EQ(quads.size(), LONG_LINE.size());
    EXPECT_EQ(quads[0].left, 3);
    EXPECT_EQ(quads[1].left, 32767 + 3);
    EXPECT_EQ(quads[65537].left, 65537 * 32767 + 3);
    EXPECT_EQ(quads[65538].left, INT_MAX); // 65538 x 32767 + 3 is the first beyond
    EXPECT_EQ(quads.back().left, INT_MAX);
    for (size_t i = 1; i < quads.size(); ++i) {
        ASSERT_GE(quads[i].left, quads[i - 1].left) << "character " << i;
    }
}

} // namespace
