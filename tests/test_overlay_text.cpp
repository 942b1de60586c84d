// The overlay's texts on the CPU: what each line says for a sphere, and the mode names.
#include <gtest/gtest.h>

#include "Cubesphere.h"
#include "OverlayText.h"

TEST(OverlayText, LinesDescribeTheSphereAsItHoldsItself)
{
    // Subdivision 0 is held as 1, and a flat mesh has 24 s^2 vertices: the lines must show what
    // the sphere holds, not what was asked. Radius 2.5 needs the third decimal's zero padding.
    const Cubesphere sphere(2.5f, 0, false);
    const std::vector<std::string> expected = {
        "Subdivision: 1",   "Radius: 2.500",   "Smooth: false",       "Triangle Count: 12",
        "Vertex Count: 24", "Index Count: 36", "Cubemap Mode: Object"};
    EXPECT_EQ(sphereInfoLines(sphere, 1), expected);

    const Cubesphere start(1.0f, 40, true);
    const std::vector<std::string> startLines = sphereInfoLines(start, 1);
    ASSERT_EQ(startLines.size(), 7u);
    EXPECT_EQ(startLines[1], "Radius: 1.000");
    EXPECT_EQ(startLines[2], "Smooth: true");
    EXPECT_EQ(startLines[3], "Triangle Count: 19200");
    EXPECT_EQ(startLines[4], "Vertex Count: 10086");
}

TEST(OverlayText, EveryModeOtherThanObjectAndReflectionReadsRefraction)
{
    const Cubesphere sphere(1.0f, 1, true);
    const struct
    {
        int mode;
        const char* line;
    } cases[] = {{1, "Cubemap Mode: Object"},      {2, "Cubemap Mode: Reflection"},
                 {3, "Cubemap Mode: Refraction"},  {0, "Cubemap Mode: Refraction"},
                 {-1, "Cubemap Mode: Refraction"}, {4, "Cubemap Mode: Refraction"}};
    for (const auto& c : cases)
        EXPECT_EQ(sphereInfoLines(sphere, c.mode).back(), c.line) << "mode " << c.mode;
}
