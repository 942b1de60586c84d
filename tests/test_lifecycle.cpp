// End-to-end tests of the viewer's start-up, close and failure paths.
#include <gtest/gtest.h>

#include "ViewerHarness.h"
#include "ViewerTest.h"

using harness::Viewer;

namespace {

// True when `expected` appear in `lines` in this order (other lines may come between).
::testing::AssertionResult appearInOrder(const std::vector<std::string>& lines,
                                         const std::vector<std::string>& expected)
{
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line.rfind(expected[next], 0) == 0)
            ++next;
    if (next == expected.size())
        return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return ::testing::AssertionFailure() << "missing \"" << expected[next] << "\" in order in:\n"
                                         << all;
}

using Lifecycle = ViewerTest;

// Also the close button's path: the window closed after frames have been drawn ends the loop,
// and "Terminate program" comes once, last.
TEST_F(Lifecycle, PrintsStartupLinesInOrder)
{
    startViewer();
    ASSERT_TRUE(viewer->waitForLine("GLFW window is created: 800x800 (Framebuffer: 800x800)"));
    ASSERT_TRUE(waitForFirstFrame());
    settle();
    closeViewer();

    const std::vector<std::string> lines = viewer->lines();
    ASSERT_FALSE(lines.empty());
    // The sphere's parameter block and an empty line come first, before the window exists.
    const std::vector<std::string> sphereBlock = {"===== Cubesphere =====",
                                                  "        Radius: 1",
                                                  "   Side Length: 1.1547",
                                                  "   Subdivision: 40",
                                                  "    Smoothness: true",
                                                  "Triangle Count: 19200",
                                                  "   Index Count: 57600",
                                                  "  Vertex Count: 10086",
                                                  "  Normal Count: 10086",
                                                  "TexCoord Count: 10086",
                                                  ""};
    ASSERT_GT(lines.size(), sphereBlock.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + sphereBlock.size()),
              sphereBlock);
    EXPECT_TRUE(appearInOrder(
        lines, {"GLFW window is created: 800x800 (Framebuffer: 800x800)",
                "OpenGL Version: ", "GLSL Version: ", "GLSL Shader program link status is okay",
                "VBO and VAO are initialized", "Terminate program"}));
    EXPECT_EQ(viewer->countLines("GLSL Shader program link status is okay"), 1u);
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(lines.back(), "Terminate program");
    EXPECT_EQ(viewer->countLines("Terminate program"), 1u);
}

TEST(LifecycleFailure, NoDisplayGivesStatusOne)
{
    harness::TempDir dir;
    // Display 1023 is far above what -displayfd hands out here; nothing listens on it.
    Viewer viewer(VIEWER_PATH, dir.path(), ":1023");
    EXPECT_EQ(viewer.waitForExit(), 1);
    const std::vector<std::string> lines = viewer.lines();
    EXPECT_TRUE(appearInOrder(lines, {"[ERROR] Failed to create GLFW window"}));
    for (const std::string& line : lines)
        EXPECT_NE(line, "Terminate program");
}

} // namespace
