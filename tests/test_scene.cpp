// End-to-end tests of the lit sphere: the real viewer under Xvfb, driven by X key and mouse
// events, judged by its screenshots and its console output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "ViewerHarness.h"
#include "ViewerTest.h"

using harness::Image;

namespace {

// One hue per cube-map face, so that a pixel tells which face's map it shows. The components
// stay at 200 so that the specular highlight (0.4 added to every channel) does not clip them.
enum class Hue { Dark, Grey, Red, Green, Blue, Yellow, Magenta, Cyan };
const FaceColours FACE_COLOURS = {{
    {200, 0, 0},   // +X red
    {0, 200, 0},   // -X green
    {0, 0, 200},   // +Y blue
    {200, 200, 0}, // -Y yellow
    {200, 0, 200}, // +Z magenta
    {0, 200, 200}, // -Z cyan
}};

std::ostream& operator<<(std::ostream& out, Hue hue)
{
    const char* names[] = {"dark", "grey", "red", "green", "blue", "yellow", "magenta", "cyan"};
    return out << names[int(hue)];
}

// The hue of a pixel after removing its grey part (the white specular highlight adds the same
// amount to every channel).
Hue hueOf(const uint8_t* p)
{
    const int low = std::min({p[0], p[1], p[2]});
    const int r = p[0] - low, g = p[1] - low, b = p[2] - low;
    const int high = std::max({r, g, b});
    if (high < 16)
        return low + high < 24 ? Hue::Dark : Hue::Grey;
    const bool R = r > high / 2, G = g > high / 2, B = b > high / 2;
    if (R && G && !B)
        return Hue::Yellow;
    if (R && B && !G)
        return Hue::Magenta;
    if (G && B && !R)
        return Hue::Cyan;
    if (R && !G && !B)
        return Hue::Red;
    if (G && !R && !B)
        return Hue::Green;
    if (B && !R && !G)
        return Hue::Blue;
    return Hue::Grey;
}

bool isLit(const uint8_t* p)
{
    return std::max({p[0], p[1], p[2]}) > 20;
}

// The window of the viewer is 800 x 800 and the overlay's text sits along its top and bottom
// edges and in its upper left corner, so comparisons of the scene use this central square.
const int CROP_BEGIN = 150, CROP_END = 650;

bool sameScene(const Image& a, const Image& b)
{
    for (int y = CROP_BEGIN; y < CROP_END; ++y)
        for (int x = CROP_BEGIN; x < CROP_END; ++x)
            if (!std::equal(a.pixel(x, y), a.pixel(x, y) + 3, b.pixel(x, y)))
                return false;
    return true;
}

template <class Test> int countInCrop(const Image& image, Test test)
{
    int count = 0;
    for (int y = CROP_BEGIN; y < CROP_END; ++y)
        for (int x = CROP_BEGIN; x < CROP_END; ++x)
            count += test(image.pixel(x, y));
    return count;
}

// First and last lit pixel along the middle row (no text there), or (-1, -1).
std::pair<int, int> litSpanOfMiddleRow(const Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width; ++x)
        if (isLit(image.pixel(x, image.height / 2))) {
            first = first < 0 ? x : first;
            last = x;
        }
    return {first, last};
}

// The same down the middle column, counting only the sphere's hues: the overlay's white and
// yellow text may cross this column at the top and bottom edges.
std::pair<int, int> sphereSpanOfMiddleColumn(const Image& image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height; ++y) {
        const Hue hue = hueOf(image.pixel(image.width / 2, y));
        if (hue != Hue::Dark && hue != Hue::Grey) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return {first, last};
}

// Radius in pixels of the outline of a unit sphere at `distance` in an 800-pixel-high window
// with a vertical field of view of 40 degrees.
double projectedRadius(double distance)
{
    const double pi = std::acos(-1.0);
    return 400.0 * std::tan(std::asin(1.0 / distance)) / std::tan(20.0 * pi / 180.0);
}

class Scene : public ViewerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ViewerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeFaces(FACE_COLOURS, 6, {4, 4, 3}));
        ASSERT_NO_FATAL_FAILURE(startViewer());
        ASSERT_TRUE(viewer->waitForLine("Loaded a cubemap texture")) << viewer->output();
        ASSERT_TRUE(waitForFirstFrame());
    }

    Hue hueAt(int x, int y) { return hueOf(shot().pixel(x, y)); }

    void expectMiddleRowSpan(const Image& image, double radius)
    {
        const auto [first, last] = litSpanOfMiddleRow(image);
        EXPECT_NEAR(first, 400 - radius, 3);
        EXPECT_NEAR(last + 1, 400 + radius, 3);
    }
};

TEST_F(Scene, StartsWithCentredLitSphere)
{
    const Image image = shot();
    // Distance 3, field of view 40 degrees: the outline spans 777 of the 800 rows and columns.
    const auto [left, right] = litSpanOfMiddleRow(image);
    EXPECT_NEAR(right + 1 - left, 777, 4);
    expectMiddleRowSpan(image, projectedRadius(3.0));
    const auto [top, bottom] = sphereSpanOfMiddleColumn(image);
    EXPECT_NEAR(bottom + 1 - top, 777, 4);
    EXPECT_NEAR(top, 400 - projectedRadius(3.0), 3);

    // Seen from +Z with +Y up and +X to the right, each face's map where it belongs.
    EXPECT_EQ(hueOf(image.pixel(400, 400)), Hue::Magenta);
    EXPECT_EQ(hueOf(image.pixel(400, 60)), Hue::Blue);
    EXPECT_EQ(hueOf(image.pixel(400, 740)), Hue::Yellow);
    EXPECT_EQ(hueOf(image.pixel(60, 400)), Hue::Green);
    EXPECT_EQ(hueOf(image.pixel(740, 400)), Hue::Red);

    // At the centre N = V = L: ambient 0.25 plus diffuse 0.49 of the map's 200, then the
    // untinted specular 0.4 on every channel, green included.
    const uint8_t* centre = image.pixel(400, 400);
    EXPECT_NEAR(centre[0], 0.74 * 200 + 0.4 * 255, 3);
    EXPECT_NEAR(centre[1], 0.4 * 255, 3);
    EXPECT_NEAR(centre[2], 0.74 * 200 + 0.4 * 255, 3);
}

// Requested subdivisions 6, 0, 1, 2, 3, 4, 5, 6: the sphere raises 0 to 1. In wireframe mode the
// drawn line length grows with the subdivision.
TEST_F(Scene, SpaceStepsSubdivisionModuloSevenAndUploadsEachTime)
{
    press("d");
    std::vector<Image> shots;
    for (int i = 0; i < 8; ++i) {
        press("space");
        ASSERT_TRUE(viewer->waitForLine("VBO and VAO are initialized", 5, i + 2));
        shots.push_back(shot());
    }
    EXPECT_EQ(uploads(), 9u);

    EXPECT_TRUE(sameScene(shots[1], shots[2])) << "requested 0 and 1 both give subdivision 1";
    EXPECT_TRUE(sameScene(shots[0], shots[7])) << "6 again after seven presses";
    std::vector<int> lines;
    for (const Image& image : shots)
        lines.push_back(countInCrop(image, isLit));
    for (int i = 2; i < 7; ++i)
        EXPECT_LT(lines[i], lines[i + 1]) << "subdivision " << i - 1 << " vs " << i;
    EXPECT_LT(lines[6], lines[0]) << "subdivision 5 vs 6";
}

// Inside the filled sphere no background shows and the far side (-Z, cyan) is hidden; without
// depth test and culling the background shows between the lines or points and the far side
// shows through.
TEST_F(Scene, DrawModeCyclesFilledWireframePointsAndBack)
{
    const auto background = [](const uint8_t* p) { return !isLit(p); };
    const auto farSide = [](const uint8_t* p) { return hueOf(p) == Hue::Cyan; };
    const Image filled = shot();
    EXPECT_EQ(countInCrop(filled, background), 0);
    EXPECT_EQ(countInCrop(filled, farSide), 0);

    press("d");
    const Image wireframe = shot();
    press("d");
    const Image points = shot();
    for (const Image* image : {&wireframe, &points}) {
        EXPECT_GT(countInCrop(*image, background), 500 * 500 / 4);
        EXPECT_GT(countInCrop(*image, farSide), 100);
    }
    EXPECT_LT(countInCrop(points, isLit), countInCrop(wireframe, isLit));

    press("d");
    EXPECT_TRUE(sameScene(shot(), filled));
    EXPECT_EQ(uploads(), 1u) << "the draw mode does not rebuild the mesh";
}

// Number of different colours in the 16 x 16 patch around (x, y).
int coloursAround(const Image& image, int x, int y)
{
    std::set<std::array<uint8_t, 3>> colours;
    for (int j = y - 8; j < y + 8; ++j)
        for (int i = x - 8; i < x + 8; ++i)
            colours.insert({image.pixel(i, j)[0], image.pixel(i, j)[1], image.pixel(i, j)[2]});
    return int(colours.size());
}

// At subdivision 6 each cell of the +Z face spans 15 degrees; the cell whose centre lies 22.5
// degrees right and up of the face centre is seen around (584, 216), far from the highlight.
// Flat, its normal and so its colour is one; smooth, the lighting varies across it.
TEST_F(Scene, ShadingKeyTogglesFlatAndSmoothKeepingSubdivision)
{
    press("space");
    ASSERT_TRUE(viewer->waitForLine("VBO and VAO are initialized", 5, 2));
    const Image smooth = shot();
    press("s");
    ASSERT_TRUE(viewer->waitForLine("VBO and VAO are initialized", 5, 3));
    const Image flat = shot();
    press("s");
    ASSERT_TRUE(viewer->waitForLine("VBO and VAO are initialized", 5, 4));

    EXPECT_EQ(coloursAround(flat, 584, 216), 1);
    EXPECT_GE(coloursAround(smooth, 584, 216), 3);
    EXPECT_EQ(hueOf(flat.pixel(584, 216)), Hue::Magenta);
    expectMiddleRowSpan(flat, projectedRadius(3.0));
    EXPECT_TRUE(sameScene(shot(), smooth));
}

// One screen unit of horizontal drag is one degree about the sphere's own Y axis, vertical drag
// turns about the eye's X axis whatever the Y rotation. The map of mode 1 turns with the sphere,
// so the face at the centre tells the orientation.
TEST_F(Scene, LeftDragOrbitsOneDegreePerUnit)
{
    EXPECT_EQ(hueAt(400, 400), Hue::Magenta); // +Z faces the eye

    drag(1, 300, 400, 390, 400); // a quarter turn: -X comes to the front
    Image image = shot();
    EXPECT_EQ(hueOf(image.pixel(400, 400)), Hue::Green);
    EXPECT_EQ(hueOf(image.pixel(400, 60)), Hue::Blue) << "+Y stays on top";
    expectMiddleRowSpan(image, projectedRadius(3.0));

    drag(1, 400, 300, 400, 390); // then a quarter turn about the eye's X axis: +Y to the front
    EXPECT_EQ(hueAt(400, 400), Hue::Blue);

    drag(1, 400, 390, 400, 300); // back up
    drag(1, 390, 400, 210, 400); // and half a turn the other way: +X to the front
    image = shot();
    EXPECT_EQ(hueOf(image.pixel(400, 400)), Hue::Red);
    EXPECT_EQ(hueOf(image.pixel(400, 60)), Hue::Blue);
}

// cameraDistance -= 0.2 per unit downwards: 10 units up gives distance 5, then 5 down gives 4,
// then 25 more down gives -1 and the sphere lies behind the eye.
TEST_F(Scene, RightDragZoomsByAFifthPerUnit)
{
    drag(3, 400, 400, 400, 390);
    expectMiddleRowSpan(shot(), projectedRadius(5.0));
    drag(3, 400, 390, 400, 395);
    expectMiddleRowSpan(shot(), projectedRadius(4.0));
    drag(3, 400, 300, 400, 325);
    EXPECT_EQ(countInCrop(shot(), isLit), 0);
}

// With both buttons held the rotation takes up the vertical movement first, so nothing is left
// for the zoom: a 90 unit move turns +Y to the front at the same size.
TEST_F(Scene, BothButtonsRotateWithoutZoom)
{
    viewer->moveMouse(400, 300);
    settle();
    viewer->buttonDown(1);
    viewer->buttonDown(3);
    settle();
    viewer->moveMouse(400, 390);
    settle();
    viewer->buttonUp(3);
    viewer->buttonUp(1);
    const Image image = shot();
    EXPECT_EQ(hueOf(image.pixel(400, 400)), Hue::Blue);
    expectMiddleRowSpan(image, projectedRadius(3.0));
}

// The projection follows the window: at 800 x 400 the outline is 97 % of the new height and
// stays round, since the aspect ratio is the window's; back at 800 x 800 it is as at the start.
// Each resize prints the sizes read back from GLFW.
TEST_F(Scene, ResizedWindowKeepsSphereRoundAndCentred)
{
    viewer->resize(800, 400);
    ASSERT_TRUE(viewer->waitForLine("Framebuffer resized: 800x400 (Window: 800x400)"))
        << viewer->output();
    const Image image = shot();
    ASSERT_EQ(image.height, 400);
    const double radius = projectedRadius(3.0) / 2;
    const auto [left, right] = litSpanOfMiddleRow(image);
    EXPECT_NEAR(left, 400 - radius, 3);
    EXPECT_NEAR(right + 1, 400 + radius, 3);
    const auto [top, bottom] = sphereSpanOfMiddleColumn(image);
    EXPECT_NEAR(top, 200 - radius, 3);
    EXPECT_NEAR(bottom + 1, 200 + radius, 3);

    viewer->resize(800, 800);
    ASSERT_TRUE(viewer->waitForLine("Framebuffer resized: 800x800 (Window: 800x800)"))
        << viewer->output();
    expectMiddleRowSpan(shot(), projectedRadius(3.0));
}

TEST_F(Scene, EscapeReleasesAndEndsWithStatusZero)
{
    viewer->pressKey("Escape");
    EXPECT_EQ(viewer->waitForExit(), 0);
    ASSERT_FALSE(viewer->lines().empty());
    // A frame after the release would draw with no vertex array, which the debug build reports.
    EXPECT_EQ(viewer->lines().back(), "Terminate program");
    EXPECT_EQ(viewer->countLines("Terminate program"), 1u);
}

// The X server repeats a held key (after 660 ms, 25 times a second); only the press counts.
TEST_F(Scene, HeldKeyActsOnce)
{
    viewer->keyDown("space");
    harness::sleepSeconds(1.5);
    viewer->keyUp("space");
    settle();
    EXPECT_EQ(uploads(), 2u);
}

} // namespace
