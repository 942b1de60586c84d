// End-to-end tests of the mapping keys in the real viewer: P steps through the mappings and
// rebuilds, A colours the cells by their area instead of the cube map, C draws the five
// mappings side by side; each returns to today's frame exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ProjectionViews.h"
#include "ViewerHarness.h"
#include "ViewerTest.h"

using harness::Image;

namespace {

// Green faces: under the cube map a pixel's red and blue come from the white highlight alone,
// so red unlike blue can only come from the area colours.
const FaceColours GREEN = {
    {{0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}}};

// 120 pixels above a sphere's centre: 18 degrees from the eye's axis for a sphere filling its
// 800-pixel height, clear of the highlight in the middle.
struct Probe
{
    int x, y; // image coordinates, rows from the top
};

int redOverBlue(const Image& image, Probe p)
{
    const uint8_t* pixel = image.pixel(p.x, p.y);
    return int(pixel[0]) - int(pixel[2]);
}

// Equal but for the frame rate, which counts from the first second on: the top line's right
// end.
bool sameButFrameRate(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y) {
        const int end = y < 25 ? a.width - 150 : a.width;
        if (!std::equal(a.pixel(0, y), a.pixel(0, y) + 3 * end, b.pixel(0, y)))
            return false;
    }
    return true;
}

// The overlay's parameter lines and the mapping's line reach 160 rows down, the font's lines
// 20 pixels apart with 15 above the baseline; comparisons of the panels leave them out.
const int BELOW_OVERLAY_LINES = 160;
const OverlayLines OVERLAY_LINES{8, 20, 15};

// A panel's rectangle in image rows (from the top; GL counts them from the bottom), below the
// overlay's lines.
bool samePanel(const Image& a, const Image& b, const Rect& panel)
{
    const int top = std::max(a.height - panel.y - panel.height, BELOW_OVERLAY_LINES);
    for (int y = top; y < a.height - panel.y; ++y)
        if (!std::equal(a.pixel(panel.x, y), a.pixel(panel.x + panel.width, y),
                        b.pixel(panel.x, y)))
            return false;
    return true;
}

// Whether the pixels of columns [left, right) and image rows [top, bottom) are all black.
bool blackRows(const Image& image, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (image.pixel(x, y)[0] || image.pixel(x, y)[1] || image.pixel(x, y)[2])
                return false;
    return true;
}

Probe panelCentre(const Rect& panel, int height, int up = 0)
{
    return {panel.x + panel.width / 2, height - panel.y - panel.height / 2 - up};
}

class MappingKeys : public ViewerTest
{
protected:
    // Starts the viewer and waits for its first frame, which is lit at `lit` (by default the
    // window's centre).
    void start(const std::vector<std::string>& args = {}, Probe lit = {CENTRE, CENTRE})
    {
        ASSERT_NO_FATAL_FAILURE(writeFaces(GREEN));
        ASSERT_NO_FATAL_FAILURE(startViewer(args));
        for (int attempt = 0; attempt < 400; ++attempt) {
            const Image screen = viewer->capture();
            if (screen.width == WINDOW && screen.height == WINDOW &&
                *std::max_element(screen.pixel(lit.x, lit.y), screen.pixel(lit.x, lit.y) + 3) > 20)
                return;
            harness::sleepSeconds(0.05);
        }
        FAIL() << "no first frame\n" << viewer->output();
    }

    // Waits for the console line of the n-th mesh upload.
    bool uploaded(size_t n) { return viewer->waitForLine("VBO and VAO are initialized", 10, n); }
};

TEST_F(MappingKeys, EachKeyChangesTheFrameAndAFullCycleRestoresItExactly)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const Image today = shot();
    const struct
    {
        const char* key;
        int cycle;
        size_t uploadsPerPress; // P rebuilds as Space does; A and C keep the mesh
    } keys[] = {{"p", PROJECTION_COUNT, 1}, {"a", 2, 0}, {"c", 2, 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const size_t before = uploads();
        press(k.key);
        ASSERT_TRUE(uploaded(before + k.uploadsPerPress));
        const Image changed = shot();
        EXPECT_FALSE(sameButFrameRate(changed, today));
        for (int i = 1; i < k.cycle; ++i)
            press(k.key);
        ASSERT_TRUE(uploaded(before + k.cycle * k.uploadsPerPress));
        EXPECT_EQ(uploads(), before + k.cycle * k.uploadsPerPress);
        const Image back = shot();
        EXPECT_TRUE(sameButFrameRate(back, today));
        saveOnFailure(changed, std::string("mapping_keys_") + k.key);
    }
}

// The cube mapping's cells are largest at a face's centre and smallest along its edges: red
// at the centre of face +Z, which faces the eye, blue on the edge it shares with a side face
// after a turn of 45 degrees.
TEST_F(MappingKeys, AreaViewColoursTheCellsByTheirAreaNotByTheCubeMap)
{
    ASSERT_NO_FATAL_FAILURE(start({"--projection", "cube", "--area-view"}));
    const Probe probe{CENTRE, CENTRE - 120};
    const Image faceCentre = shot();
    EXPECT_GT(redOverBlue(faceCentre, probe), 40);
    drag(1, CENTRE, CENTRE, CENTRE + 45, CENTRE);
    const Image faceEdge = shot();
    EXPECT_LT(redOverBlue(faceEdge, probe), -40);
    saveOnFailure(faceCentre, "area_view_face_centre");
    saveOnFailure(faceEdge, "area_view_face_edge");
}

// The panels in the table's order, each drawn from its own mapping's mesh; the keys and the
// mouse act on all five, and P only changes which of them is the sphere's own.
TEST_F(MappingKeys, ComparisonPanelsShowTheirMappingAndAllFollowTheInput)
{
    std::array<Rect, PROJECTION_COUNT> panels;
    for (size_t k = 0; k < panels.size(); ++k)
        panels[k] = comparisonPanels(WINDOW, WINDOW, OVERLAY_LINES)[k].viewport;
    // 40 pixels above the centre of a sphere 260 pixels across: 18 degrees again
    auto probe = [&](size_t k) { return panelCentre(panels[k], WINDOW, 40); };
    ASSERT_NO_FATAL_FAILURE(start({"--comparison", "--area-view", "--subdivision", "8"},
                                  panelCentre(panels[4], WINDOW)));
    const Image first = shot();
    // the cube mapping's large cells at a face's centre, the others' near the mean
    EXPECT_GT(redOverBlue(first, probe(1)), 80);
    for (size_t k : {0, 2, 3, 4})
        EXPECT_LT(std::abs(redOverBlue(first, probe(k))), 40) << "panel " << k;
    for (size_t k = 0; k < panels.size(); ++k) {
        const uint8_t* centre = first.pixel(probe(k).x, probe(k).y);
        EXPECT_GT(std::max({centre[0], centre[1], centre[2]}), 60) << "panel " << k;
    }
    // No sphere rises into the overlay's top lines: right of the mapping's line (about 450
    // pixels long) and under the frame rate, the colour bar and its scale (60 rows), they
    // are black.
    EXPECT_TRUE(blackRows(first, 470, WINDOW, 65, BELOW_OVERLAY_LINES));

    const size_t before = uploads();
    press("p");
    ASSERT_TRUE(uploaded(before + 1));
    const Image stepped = shot();
    // below the overlay's lines, which name the new mapping, every panel stays as it was
    for (size_t k = 0; k < panels.size(); ++k)
        EXPECT_TRUE(samePanel(first, stepped, panels[k])) << "panel " << k;

    press("s");
    ASSERT_TRUE(uploaded(before + 2));
    const Image flat = shot();
    drag(1, CENTRE, CENTRE, CENTRE + 30, CENTRE + 20);
    const Image turned = shot();
    for (size_t k = 0; k < panels.size(); ++k) {
        EXPECT_FALSE(samePanel(stepped, flat, panels[k])) << "S, panel " << k;
        EXPECT_FALSE(samePanel(flat, turned, panels[k])) << "drag, panel " << k;
    }
    saveOnFailure(first, "comparison_first");
    saveOnFailure(stepped, "comparison_stepped");
}

} // namespace
