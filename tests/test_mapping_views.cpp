// The viewer's mapping views on the CPU: the area colour map and how it reaches a mesh's
// vertices, the comparison view's viewports and lens, the colour bar and the overlay's texts.
#include <gtest/gtest.h>

#include <cmath>

#include "AreaColours.h"
#include "CellMetrics.h"
#include "Cubesphere.h"
#include "ProjectionViews.h"

namespace {

std::vector<unsigned char> rgba(const Rgb8& c)
{
    return {c[0], c[1], c[2], 255};
}

std::vector<unsigned char> vertexColour(const VertexColours& colours, size_t vertex)
{
    return {colours.begin() + 4 * vertex, colours.begin() + 4 * vertex + 4};
}

double log2Ratio(const CellMetrics& metrics, size_t cell)
{
    return std::log2(metrics.cellAreas[cell] / metrics.meanArea);
}

TEST(AreaColour, MeanIsNeutralSmallIsBlueLargeIsRedAndTheEndsClamp)
{
    const auto& stops = areaColourStops();
    EXPECT_EQ(areaColour(0), stops[5]);
    EXPECT_EQ(areaColour(0), (Rgb8{247, 247, 247}));
    const struct
    {
        double log2Ratio;
        Rgb8 colour;
    } cases[] = {
        {-1, stops[0]},
        {-5, stops[0]},
        {-INFINITY, stops[0]},
        {NAN, stops[0]}, // a zero area
        {1, stops[10]},
        {7, stops[10]},
        {0.4, stops[7]},
        {-0.6, stops[2]},
        // halfway between two stops
        {0.1, Rgb8{250, 233, 223}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(areaColour(c.log2Ratio), c.colour) << c.log2Ratio;
    // blue below the mean, red above, on every step of the way
    for (double v = -1; v < -0.05; v += 0.1)
        EXPECT_GT(areaColour(v)[2], areaColour(v)[0]) << v;
    for (double v = 0.1; v <= 1; v += 0.1)
        EXPECT_GT(areaColour(v)[0], areaColour(v)[2]) << v;
}

// The cube mapping at subdivision 3: a face's corner cell is far smaller than its centre cell,
// so a vertex's colour tells which cells it was given.
TEST(AreaVertexColours, FlatVerticesTakeTheirCellSmoothGridPointsTheMeanOfTheirCells)
{
    const CellMetrics metrics = measureCells(Projection::Cube, 3);

    const Cubesphere flat(1.0f, 3, false, Projection::Cube);
    const VertexColours flatColours = areaVertexColours(flat, metrics);
    ASSERT_EQ(flatColours.size(), 4u * flat.getVertexCount());
    for (size_t cell : {0u, 4u, 13u, 53u})
        for (size_t corner = 0; corner < 4; ++corner)
            EXPECT_EQ(vertexColour(flatColours, 4 * cell + corner),
                      rgba(areaColour(log2Ratio(metrics, cell))))
                << "cell " << cell;

    // Face 0's 4 x 4 grid points, row by row: point 0 belongs to cell 0 alone, point 5 to
    // cells 0, 1, 3 and 4, point 21 (face 1's point 5) to cells 9, 10, 12 and 13.
    const Cubesphere smooth(1.0f, 3, true, Projection::Cube);
    const VertexColours smoothColours = areaVertexColours(smooth, metrics);
    ASSERT_EQ(smoothColours.size(), 4u * smooth.getVertexCount());
    auto meanOf = [&](std::initializer_list<size_t> cells) {
        double sum = 0;
        for (size_t cell : cells)
            sum += log2Ratio(metrics, cell);
        return sum / cells.size();
    };
    EXPECT_EQ(vertexColour(smoothColours, 0), rgba(areaColour(log2Ratio(metrics, 0))));
    EXPECT_EQ(vertexColour(smoothColours, 5), rgba(areaColour(meanOf({0, 1, 3, 4}))));
    EXPECT_EQ(vertexColour(smoothColours, 21), rgba(areaColour(meanOf({9, 10, 12, 13}))));
    EXPECT_NE(vertexColour(smoothColours, 0), vertexColour(smoothColours, 5));

    // metrics of another subdivision do not fit the mesh
    EXPECT_TRUE(areaVertexColours(smooth, measureCells(Projection::Cube, 4)).empty());
}

bool overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The overlay of an 800-pixel-high window in the comparison view: seven parameter lines and
// the mapping's at the top (160 pixels), the hint at the bottom (20), two label lines under
// each sphere (40); 620 pixels free between the top and bottom lines.
const OverlayLines OVERLAY{8, 20, 15};

TEST(ComparisonPanels, FiveEqualPanelsInARowOrThreeAboveTwoClearOfTheOverlaysLines)
{
    const struct
    {
        int width, height;
        bool row;
    } cases[] = {
        {800, 800, false},
        {801, 599, false},
        // a row draws the sphere at min(width / 5, 620 - 40), three above two at
        // min(width / 3, 310 - 40): the row wins from 1350 pixels on
        {1349, 800, false},
        {1350, 800, true},
        {1200, 480, true},
        {300, 1500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::array<ComparisonPanel, PROJECTION_COUNT> panels =
            comparisonPanels(c.width, c.height, OVERLAY);
        std::array<Rect, PROJECTION_COUNT> viewports;
        for (size_t k = 0; k < panels.size(); ++k) {
            const Rect& p = viewports[k] = panels[k].viewport;
            EXPECT_EQ(p.width, panels[0].viewport.width);
            EXPECT_EQ(p.height, panels[0].viewport.height);
            EXPECT_GT(std::min(p.width, p.height), 0);
            // below the top lines, above the hint's line
            EXPECT_TRUE(p.x >= 0 && p.x + p.width <= c.width);
            EXPECT_LE(p.y + p.height, c.height - 160);
            // the label's two lines, descenders included, between the hint and the sphere
            EXPECT_EQ(panels[k].labelX, p.x + 1);
            EXPECT_EQ(panels[k].labelY + OVERLAY.base, p.y);
            EXPECT_GE(panels[k].labelY - 20 - (20 - OVERLAY.base), 20);
            for (size_t other = 0; other < k; ++other)
                EXPECT_FALSE(overlap(p, viewports[other])) << k << " and " << other;
        }
        // in table order: left to right, the top row first
        EXPECT_LT(viewports[0].x, viewports[1].x);
        if (c.row) {
            EXPECT_EQ(viewports[4].y, viewports[0].y);
            EXPECT_EQ(viewports[0].width, c.width / 5);
        } else {
            EXPECT_GT(viewports[0].y, viewports[3].y);
            EXPECT_EQ(viewports[3].y, viewports[4].y);
            // the two of the bottom row are centred under the three
            EXPECT_NEAR(viewports[3].x - viewports[0].x,
                        viewports[2].x + viewports[2].width - (viewports[4].x + viewports[4].width),
                        1);
        }
    }
}

TEST(ComparisonPanels, ALowWindowGivesThePanelsItsWholeHeightATinyOneNoRoom)
{
    // 1500 x 300: 120 pixels between the lines, less than half: the panels start at the bottom
    // edge and reach the top, their labels within them
    const std::array<ComparisonPanel, PROJECTION_COUNT> low = comparisonPanels(1500, 300, OVERLAY);
    for (const ComparisonPanel& panel : low) {
        EXPECT_EQ(panel.viewport.y, 40);
        EXPECT_EQ(panel.viewport.height, 260);
        EXPECT_EQ(panel.viewport.width, 300);
    }
    for (const auto& [width, height] : {std::pair{7, 3}, {0, 800}, {800, 0}})
        for (const ComparisonPanel& panel : comparisonPanels(width, height, OVERLAY))
            EXPECT_EQ(panel.viewport.width * panel.viewport.height, 0) << width << "x" << height;
}

TEST(ComparisonPanels, ScaledToTheFramebufferEdgeToEdge)
{
    // a 2 x high-density screen; neighbours still meet after the scaling
    EXPECT_EQ(scaledRect({266, 290, 266, 270}, 800, 800, 1600, 1600).x, 532);
    const Rect left = scaledRect({0, 0, 333, 100}, 1000, 500, 1333, 666);
    const Rect right = scaledRect({333, 0, 333, 100}, 1000, 500, 1333, 666);
    EXPECT_EQ(left.x + left.width, right.x);
    EXPECT_EQ(right.width, 444);
    EXPECT_EQ(right.height, 133);
    EXPECT_EQ(scaledRect({1, 2, 3, 4}, 0, 0, 10, 10).width, 0);
}

// Where the silhouette of the unit sphere seen from distance 3 lands in clip space, as the
// largest |x| / w and |y| / w.
std::pair<float, float> silhouetteExtent(const Matrix4& projection)
{
    const float d = 3, r = 1;
    // the silhouette touches the plane z = -(d - r^2 / d) at radius r * sqrt(1 - r^2 / d^2)
    const float z = -(d - r * r / d), rim = r * std::sqrt(1 - r * r / (d * d));
    float xMax = 0, yMax = 0;
    for (const auto& [x, y] : {std::pair{rim, 0.0f}, std::pair{0.0f, rim}}) {
        const float v[4] = {x, y, z, 1};
        float clip[4] = {0, 0, 0, 0}; // column-major: element 4 * column + row
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                clip[row] += projection[4 * column + row] * v[column];
        xMax = std::max(xMax, std::abs(clip[0] / clip[3]));
        yMax = std::max(yMax, std::abs(clip[1] / clip[3]));
    }
    return {xMax, yMax};
}

TEST(PanelPerspective, TheWholeSphereFitsANarrowPanelAsItFitsTheWindow)
{
    // the viewer's lens as it always was: f = 1 / tan(20 degrees)
    const Matrix4 lens = viewerPerspective(2);
    const float expected[16] = {2.7474773f / 2, 0,  0, 0, 0,           2.7474773f, 0, 0, 0, 0,
                                -1.002002f,     -1, 0, 0, -0.2002002f, 0};
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(lens[k], expected[k], 1e-6) << k;

    for (float aspect : {0.2f, 0.6f, 1.0f, 1.7f, 5.0f}) {
        const auto [x, y] = silhouetteExtent(panelPerspective(aspect));
        EXPECT_LT(std::max(x, y), 1.0f) << aspect;
        EXPECT_GT(std::max(x, y), 0.95f) << aspect; // and fills the shorter side
    }
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(panelPerspective(1.5f)[k], viewerPerspective(1.5f)[k]) << k;
    // the window's lens cuts the sphere off in a tall panel
    EXPECT_GT(silhouetteExtent(viewerPerspective(0.6f)).first, 1.0f);
}

TEST(ColourBar, RunsFromTheSmallestColourOnTheLeftToTheLargestOnTheRight)
{
    const Rect bar{100, 50, 340, 15};
    const std::vector<float> v = colourBarVertices(bar);
    ASSERT_EQ(v.size(), 5u * 2 * AREA_COLOUR_STOP_COUNT);
    const auto& stops = areaColourStops();
    auto expectVertex = [&](size_t k, float x, float y, const Rgb8& c) {
        EXPECT_FLOAT_EQ(v[5 * k], x) << k;
        EXPECT_FLOAT_EQ(v[5 * k + 1], y) << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(v[5 * k + 2 + i], c[i] / 255.0f) << k;
    };
    // top before bottom, so that the strip's triangles are counter-clockwise
    expectVertex(0, 100, 65, stops[0]);
    expectVertex(1, 100, 50, stops[0]);
    expectVertex(10, 270, 65, stops[5]);
    expectVertex(21, 440, 50, stops[10]);

    // right-aligned under the frame rate's line, the text under the bar
    const ColourBarLayout layout = colourBarLayout(800, 600, 340, 20, 15);
    EXPECT_EQ(layout.bar.x + layout.bar.width, 799);
    EXPECT_EQ(layout.textX, layout.bar.x);
    EXPECT_LE(layout.bar.y + layout.bar.height, 600 - 15 - 5); // below the frame rate's glyphs
    EXPECT_LT(layout.textY + 15, layout.bar.y);                // the text's glyphs below the bar
}

TEST(MappingTexts, TheLineShowsAwayFromTheDefaultWithTwoDecimalRatios)
{
    CellMetrics metrics;
    metrics.areaRatio = 5.0307;
    metrics.edgeRatio = 2.0951;
    EXPECT_EQ(projectionInfoLine(Projection::Cube, metrics),
              "Projection: cube  area 5.03  edge 2.10");
    EXPECT_EQ(panelLabelLines(Projection::EqualArea, metrics),
              (std::vector<std::string>{"equal-area", "area 5.03  edge 2.10"}));

    const struct
    {
        Projection projection;
        bool areaView, comparison, shown;
    } cases[] = {{Projection::Equiangular, false, false, false},
                 {Projection::Equiangular, true, false, true},
                 {Projection::Equiangular, false, true, true},
                 {Projection::Spherified, false, false, true}};
    for (const auto& c : cases)
        EXPECT_EQ(showsProjectionLine(c.projection, c.areaView, c.comparison), c.shown)
            << projectionName(c.projection) << " " << c.areaView << c.comparison;
}

} // namespace

namespace {

// The overlay reads the kept ratios every frame; the area view's colours need the areas once
// per rebuild, and only they.
TEST(CellMetricsCache, KeepsTheRatiosAndMeasuresAgainForAreasOrAnotherSubdivision)
{
    CellMetricsCache cache;
    const CellMetrics& cube = cache.get(Projection::Cube, 8);
    EXPECT_EQ(cube.cellAreas.size(), 6u * 8 * 8);
    const double cubeRatio = cube.areaRatio;
    EXPECT_GT(cubeRatio, cache.get(Projection::EqualArea, 8).areaRatio);

    cache.dropAreas();
    EXPECT_TRUE(cache.get(Projection::Cube, 8).cellAreas.empty());
    EXPECT_EQ(cache.get(Projection::Cube, 8).areaRatio, cubeRatio);
    EXPECT_EQ(cache.get(Projection::Cube, 8, true).cellAreas.size(), 6u * 8 * 8);

    EXPECT_EQ(cache.get(Projection::Cube, 3).cellAreas.size(), 6u * 3 * 3);
    EXPECT_EQ(cache.get(Projection::Cube, 3).areaRatio,
              measureCells(Projection::Cube, 3).areaRatio);
}

} // namespace
