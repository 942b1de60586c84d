// The widening of one-channel images for GL implementations without texture swizzle.
#include <gtest/gtest.h>

#include <vector>

#include "PixelExpansion.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Three distinct values (an odd count, 0 and 255 among them), so that a swapped, dropped or
// repeated channel shows.
const unsigned char SAMPLES[] = {0, 0x7f, 255};

TEST(PixelExpansion, GreyBecomesThreeEqualChannels)
{
    EXPECT_EQ(greyToRgb(SAMPLES, 3), (Bytes{0, 0, 0, 0x7f, 0x7f, 0x7f, 255, 255, 255}));
    EXPECT_EQ(greyToRgb(SAMPLES, 0), Bytes{});
    EXPECT_EQ(greyToRgb(nullptr, 3), Bytes{});
}

TEST(PixelExpansion, CoverageBecomesTheAlphaOfWhite)
{
    EXPECT_EQ(alphaToWhiteRgba(SAMPLES, 3),
              (Bytes{255, 255, 255, 0, 255, 255, 255, 0x7f, 255, 255, 255, 255}));
    EXPECT_EQ(alphaToWhiteRgba(SAMPLES, 0), Bytes{});
    EXPECT_EQ(alphaToWhiteRgba(nullptr, 3), Bytes{});
}

} // namespace
