// End-to-end: the viewer's information overlay, compared pixel by pixel with the built-in
// font's atlas rendered in software at the places where the overlay draws its texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "AreaColours.h"
#include "BitmapFontData.h"
#include "CellMetrics.h"
#include "ProjectionViews.h"
#include "TextRaster.h"
#include "ViewerHarness.h"
#include "ViewerTest.h"
#include "fonts/fontCourier20.h"

using harness::Image;

namespace {

struct Colour
{
    int r, g, b;
};
const Colour WHITE{255, 255, 255};
const Colour YELLOW{255, 255, 0};
const int TOP_LINE = 785; // the window height less the font's base
const char* HINT = "Press SPACE to change the number of subdivisions";

const BitmapFontData& courier()
{
    static BitmapFontData font;
    static const bool parsed = (font.parseDescriptor(fontCourier20), true);
    (void)parsed;
    return font;
}

// Window pixel, rows counted from the bottom as the overlay places its text.
const uint8_t* at(const Image& image, int x, int y)
{
    return image.pixel(x, image.height - 1 - y);
}

bool inside(const Image& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

bool isColour(const uint8_t* p, Colour c)
{
    return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
}

bool isBlack(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

std::string describe(const uint8_t* p)
{
    std::ostringstream out;
    out << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ")";
    return out.str();
}

// Every set glyph pixel of `text` drawn with its pen at (x, y) shows in `colour`, and every
// other pixel of its line box is black.
::testing::AssertionResult showsText(const Image& image, int x, int y, const std::string& text,
                                     Colour colour)
{
    const BitmapFontData& font = courier();
    const std::set<textraster::Pixel> lit =
        textraster::litPixels(font, bitmapCourier20, x, y, text.c_str());
    std::ostringstream why;
    int wrong = 0;
    auto report = [&](int px, int py, const char* what) {
        if (wrong++ < 5)
            why << " " << what << " at (" << px << ", " << py << ") is "
                << describe(at(image, px, py)) << ";";
    };
    for (const auto& [px, py] : lit)
        // descenders of the hint on the bottom line fall outside the window
        if (inside(image, px, py) && !isColour(at(image, px, py), colour))
            report(px, py, "glyph pixel");
    const int right = x + font.getTextWidth(text.c_str());
    const int below = font.getLineHeight() - font.getBase();
    for (int py = std::max(0, y - below); py < std::min(image.height, y + font.getBase()); ++py)
        for (int px = std::max(0, x - 1); px < std::min(image.width, right + 1); ++px)
            if (!lit.count({px, py}) && !isBlack(at(image, px, py)))
                report(px, py, "background");
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y
                                         << "): " << wrong << " wrong pixels:" << why.str();
}

// Reads the text that ends 1 pixel from the right edge on the line at y, one 10-pixel cell at
// a time, as the characters of `alphabet` whose glyph matches the cell exactly ('?' if none).
std::string readRightAligned(const Image& image, int y, int cells, const std::string& alphabet)
{
    const BitmapFontData& font = courier();
    std::string text;
    for (int cell = 1; cell <= cells; ++cell) {
        const int pen = image.width - 1 - 10 * cell;
        std::set<textraster::Pixel> seen; // the cell's line box: 15 above the baseline, 5 below
        for (int py = y - 5; py < y + 15; ++py)
            for (int px = pen; px < pen + 10; ++px)
                if (!isBlack(at(image, px, py)))
                    seen.insert({px, py});
        char found = seen.empty() ? ' ' : '?';
        for (char c : alphabet)
            if (!seen.empty() && seen == textraster::litPixels(font, bitmapCourier20, pen, y,
                                                               std::string(1, c).c_str()))
                found = c;
        text.insert(text.begin(), found);
    }
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

int rightAlignedPen(const Image& image, const std::string& text)
{
    return image.width - 10 * int(text.size()) - 1;
}

// The seven parameter lines top left, 20 pixels apart from `top` down, in white.
::testing::AssertionResult
showsParameters(const Image& image, const std::vector<std::string>& lines, int top = TOP_LINE)
{
    int y = top;
    for (const std::string& line : lines) {
        if (::testing::AssertionResult shown = showsText(image, 1, y, line, WHITE); !shown)
            return shown;
        y -= 20;
    }
    return ::testing::AssertionSuccess();
}

const std::vector<std::string> START_LINES = {
    "Subdivision: 40",     "Radius: 1.000",      "Smooth: true",        "Triangle Count: 19200",
    "Vertex Count: 10086", "Index Count: 57600", "Cubemap Mode: Object"};

class Overlay : public ViewerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ViewerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(startViewer());
    }

    // The first screen on which the hint shows, that is the first frame drawn.
    bool captureFirstFrame(Image& image, double timeoutSec = 15)
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
        while (std::chrono::steady_clock::now() < end) {
            image = viewer->capture();
            if (image.width == WINDOW && showsText(image, 1, 1, HINT, WHITE))
                return true;
            harness::sleepSeconds(0.02);
        }
        return false;
    }

    // Captures until the parameter lines read `lines` and the hint shows; the last capture
    // goes to `image`.
    ::testing::AssertionResult waitForParameters(const std::vector<std::string>& lines,
                                                 Image& image, int top = TOP_LINE,
                                                 double timeoutSec = 10)
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
        ::testing::AssertionResult shown = ::testing::AssertionFailure() << "no capture";
        while (std::chrono::steady_clock::now() < end) {
            image = viewer->capture();
            shown = showsParameters(image, lines, top);
            // the hint at the bottom also tells a new frame from an old one that a shrunk
            // window still shows cropped
            if (shown)
                shown = showsText(image, 1, 1, HINT, WHITE);
            if (shown)
                break;
            harness::sleepSeconds(0.05);
        }
        return shown;
    }

    // A right drag upwards moves the camera away from the sphere.
    void zoomOut() { drag(3, 400, 400, 400, 350); }
};

} // namespace

// The first frame shows the sphere's parameters, the hint and a frame rate of zero.
TEST_F(Overlay, FrameRateReadsZeroDuringTheFirstSecondThenANumber)
{
    Image first;
    const bool drawn = captureFirstFrame(first);
    if (!drawn)
        first.savePpm("overlay_no_hint.ppm");
    ASSERT_TRUE(drawn) << showsText(first, 1, 1, HINT, WHITE).message() << "\n" << viewer->output();
    EXPECT_TRUE(showsText(first, rightAlignedPen(first, "0.0 FPS"), TOP_LINE, "0.0 FPS", YELLOW));
    EXPECT_TRUE(showsParameters(first, START_LINES));
    saveOnFailure(first, "overlay_first_frame");

    // a frame drawn after this second and a half has counted one second since the first
    harness::sleepSeconds(1.5);
    const Image later = viewer->captureDrawn();
    const std::string fps = readRightAligned(later, TOP_LINE, 12, "0123456789.FPS");
    std::smatch number;
    ASSERT_TRUE(std::regex_match(fps, number, std::regex("([0-9]+\\.[0-9]) FPS"))) << fps;
    EXPECT_GT(std::stod(number[1]), 0.0);
    EXPECT_TRUE(showsText(later, rightAlignedPen(later, fps), TOP_LINE, fps, YELLOW));
    EXPECT_TRUE(showsText(later, 1, 1, HINT, WHITE));
    saveOnFailure(later, "overlay_frame_rate");
}

TEST_F(Overlay, KeysChangeTheLinesTheyConcern)
{
    Image image;
    ASSERT_TRUE(waitForParameters(START_LINES, image)) << viewer->output();
    // Flat faces that look straight at the eye shine all over; moved away, the mesh keeps
    // clear of the text boxes, whose background must stay black.
    zoomOut();

    struct Step
    {
        const char* key;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {"space",
         {"Subdivision: 6", "Radius: 1.000", "Smooth: true", "Triangle Count: 432",
          "Vertex Count: 294", "Index Count: 1296", "Cubemap Mode: Object"}},
        {"m",
         {"Subdivision: 6", "Radius: 1.000", "Smooth: true", "Triangle Count: 432",
          "Vertex Count: 294", "Index Count: 1296", "Cubemap Mode: Reflection"}},
        {"m",
         {"Subdivision: 6", "Radius: 1.000", "Smooth: true", "Triangle Count: 432",
          "Vertex Count: 294", "Index Count: 1296", "Cubemap Mode: Refraction"}},
        // flat shading: four vertices of its own per grid cell
        {"s",
         {"Subdivision: 6", "Radius: 1.000", "Smooth: false", "Triangle Count: 432",
          "Vertex Count: 864", "Index Count: 1296", "Cubemap Mode: Refraction"}},
        // 6 steps on to the requested 0, which the sphere holds as 1: the line shows what it
        // holds
        {"space",
         {"Subdivision: 1", "Radius: 1.000", "Smooth: false", "Triangle Count: 12",
          "Vertex Count: 24", "Index Count: 36", "Cubemap Mode: Refraction"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lines[0] + " / " + step.lines[2] + " / " + step.lines.back());
        viewer->pressKey(step.key);
        EXPECT_TRUE(waitForParameters(step.lines, image));
        saveOnFailure(image, "overlay_keys");
    }
}

// The overlay reads the window size every frame: after a resize the lines hang from the new
// top edge and the frame rate stays at the right edge.
TEST_F(Overlay, FollowsTheWindowSize)
{
    Image image;
    ASSERT_TRUE(waitForParameters(START_LINES, image)) << viewer->output();
    viewer->resize(640, 480);
    ASSERT_TRUE(viewer->waitForLine("Framebuffer resized: 640x480 (Window: 640x480)"));
    EXPECT_TRUE(waitForParameters(START_LINES, image, 480 - 15));
    ASSERT_EQ(image.width, 640);
    const std::string fps = readRightAligned(image, 480 - 15, 12, "0123456789.FPS");
    EXPECT_TRUE(std::regex_match(fps, std::regex("[0-9]+\\.[0-9] FPS"))) << fps;
    saveOnFailure(image, "overlay_resized");
}

namespace {

bool blackBox(const Image& image, int left, int bottom, int right, int top)
{
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            if (!isBlack(at(image, x, y)))
                return false;
    return true;
}

::testing::AssertionResult near(const uint8_t* p, const Rgb8& c, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - c[i]) > tolerance)
            return ::testing::AssertionFailure() << describe(p) << " is not (" << int(c[0]) << ", "
                                                 << int(c[1]) << ", " << int(c[2]) << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

// The mapping's line under the parameters, with the figures the library measures, only when
// the mapping is not the default or a view is on; the area view's colour bar and scale, and
// the comparison panels' labels, in their places.
TEST_F(Overlay, TheMappingLineShowsOnlyAwayFromTheDefault)
{
    Image image;
    ASSERT_TRUE(waitForParameters(START_LINES, image)) << viewer->output();
    zoomOut(); // the sphere and the panels' spheres keep clear of every text box
    const int mappingLine = TOP_LINE - 7 * 20;
    // The parameter lines read the same with and without the mapping's line, so its going is
    // waited for by itself.
    auto noMappingLine = [&](Image& shown) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            shown = viewer->capture();
            if (blackBox(shown, 0, mappingLine - 5, WINDOW, mappingLine + 15))
                return true;
            harness::sleepSeconds(0.05);
        }
        return false;
    };
    auto withLine = [](Projection projection) {
        std::vector<std::string> lines = START_LINES;
        lines.push_back(projectionInfoLine(projection, measureCells(projection, 40)));
        return lines;
    };
    image = shot();
    EXPECT_TRUE(noMappingLine(image));

    for (Projection projection :
         {Projection::Cube, Projection::Quadratic, Projection::Spherified, Projection::EqualArea}) {
        viewer->pressKey("p");
        EXPECT_TRUE(waitForParameters(withLine(projection), image)) << projectionName(projection);
    }
    viewer->pressKey("p");
    EXPECT_TRUE(waitForParameters(START_LINES, image));
    EXPECT_TRUE(noMappingLine(image));
    saveOnFailure(image, "overlay_mapping_line");

    viewer->pressKey("a");
    ASSERT_TRUE(waitForParameters(withLine(Projection::Equiangular), image));
    const BitmapFontData& font = courier();
    const ColourBarLayout bar = colourBarLayout(WINDOW, WINDOW, font.getTextWidth(AREA_SCALE_TEXT),
                                                font.getLineHeight(), font.getBase());
    EXPECT_TRUE(showsText(image, bar.textX, bar.textY, AREA_SCALE_TEXT, WHITE));
    const int barMiddle = bar.bar.y + bar.bar.height / 2;
    const auto& stops = areaColourStops();
    // half the mean on the left, the mean in the middle, twice the mean on the right
    EXPECT_TRUE(near(at(image, bar.bar.x + 1, barMiddle), stops[0], 8));
    EXPECT_TRUE(near(at(image, bar.bar.x + bar.bar.width / 2, barMiddle), stops[5], 8));
    EXPECT_TRUE(near(at(image, bar.bar.x + bar.bar.width - 2, barMiddle), stops[10], 8));
    saveOnFailure(image, "overlay_area_view");
    viewer->pressKey("a");
    EXPECT_TRUE(waitForParameters(START_LINES, image));
    EXPECT_TRUE(noMappingLine(image));
    EXPECT_TRUE(blackBox(image, bar.bar.x, bar.bar.y, WINDOW, bar.bar.y + bar.bar.height));

    viewer->pressKey("c");
    ASSERT_TRUE(waitForParameters(withLine(Projection::Equiangular), image));
    const OverlayLines lines{int(START_LINES.size()) + 1, font.getLineHeight(), font.getBase()};
    const std::array<ComparisonPanel, PROJECTION_COUNT> panels =
        comparisonPanels(WINDOW, WINDOW, lines);
    for (size_t k = 0; k < panels.size(); ++k) {
        const std::vector<std::string> label =
            panelLabelLines(PROJECTIONS[k], measureCells(PROJECTIONS[k], 40));
        // the name above the ratios, under the panel's sphere
        const ComparisonPanel& panel = panels[k];
        EXPECT_TRUE(showsText(image, panel.labelX, panel.labelY, label[0], WHITE));
        EXPECT_TRUE(
            showsText(image, panel.labelX, panel.labelY - lines.lineHeight, label[1], WHITE));
    }
    saveOnFailure(image, "overlay_comparison");
    viewer->pressKey("c");
    EXPECT_TRUE(waitForParameters(START_LINES, image));
    EXPECT_TRUE(noMappingLine(image));
}
