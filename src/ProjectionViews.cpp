/*
 * Works out, without drawing, where the comparison panels and the colour bar go, which lens they
 * are seen through, what their texts say and which cell metrics those texts quote.
 * comparisonPanels takes the overlay's lines off the window, picks a layout and splits each share
 * into viewport and label; scaledRect then converts such window rectangles to framebuffer pixels.
 * CellMetricsCache is the one stateful part, keeping measurements for a single subdivision at a
 * time.
 */
#include "ProjectionViews.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "AreaColours.h"

namespace {

// The values go in column by column, so the -1 makes w equal to -z. Depth z = -0.1 lands on -1 and
// z = -100 on 1 after the division by w.
Matrix4 perspective(float xScale, float yScale)
{
    const float zNear = 0.1f, zFar = 100.0f;
    return Matrix4(xScale, 0, 0, 0,                            //
                   0, yScale, 0, 0,                            //
                   0, 0, -(zFar + zNear) / (zFar - zNear), -1, //
                   0, 0, -2 * zFar * zNear / (zFar - zNear), 0);
}

// The vertical scale of a 40-degree field of view.
float lensScale()
{
    const float fovY = 40.0f;
    return 1.0f / std::tan(fovY * 0.5f * DEG2RAD);
}

// Equal shares of `area` in rows of perRow[row] each, row 0 on top: as wide as the longest
// row allows, each row centred across the area and the rows centred down it.
std::array<Rect, PROJECTION_COUNT> grid(const Rect& area, const std::vector<int>& perRow)
{
    const int columns = *std::max_element(perRow.begin(), perRow.end());
    const int rows = int(perRow.size());
    // Whole-pixel shares leave a remainder that the centring below splits. For a width of 100 and
    // rows of 3 and 2, a share is 33 wide, the first row starts at 0 and the second at (100 - 66)
    // / 2 = 17.
    const int shareWidth = area.width / columns, shareHeight = area.height / rows;
    std::array<Rect, PROJECTION_COUNT> shares;
    size_t next = 0;
    for (int row = 0; row < rows; ++row) {
        const int left = area.x + (area.width - perRow[row] * shareWidth) / 2;
        // y grows upwards, so row 0 gets the highest bottom edge.
        const int bottom =
            area.y + area.height - (row + 1) * shareHeight - (area.height - rows * shareHeight) / 2;
        for (int column = 0; column < perRow[row]; ++column)
            shares[next++] = {left + column * shareWidth, bottom, shareWidth, shareHeight};
    }
    return shares;
}

// The window between the overlay's top and bottom lines, or the whole window when that would
// leave less than half of it.
Rect freeOfOverlayLines(int width, int height, const OverlayLines& text)
{
    const int bottom = text.lineHeight, top = text.topLines * text.lineHeight;
    const int between = height - top - bottom;
    return 2 * between >= height ? Rect{0, bottom, width, between} : Rect{0, 0, width, height};
}

std::string ratios(const CellMetrics& metrics)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << "area " << metrics.areaRatio << "  edge "
         << metrics.edgeRatio;
    return text.str();
}

} // namespace

Matrix4 viewerPerspective(float aspect)
{
    const float f = lensScale();
    return perspective(f / aspect, f);
}

Matrix4 panelPerspective(float aspect)
{
    const float f = lensScale();
    return aspect >= 1 ? perspective(f / aspect, f) : perspective(f, f * aspect);
}

std::array<ComparisonPanel, PROJECTION_COUNT> comparisonPanels(int width, int height,
                                                               const OverlayLines& text)
{
    if (width <= 0 || height <= 0)
        return {};
    const Rect area = freeOfOverlayLines(width, height, text);
    const int label = PANEL_LABEL_LINES * text.lineHeight;
    // The sphere fills its viewport's shorter side: the layout with the longer one draws it
    // larger.
    const bool row = std::min(area.width / 5, area.height - label) >=
                     std::min(area.width / 3, area.height / 2 - label);
    std::array<ComparisonPanel, PROJECTION_COUNT> panels;
    // With a label of 40, an area of 1000 x 400 compares 200 for the row with 160 for two rows and
    // takes the row; 800 x 600 compares 160 with 260 and takes 3 above 2.
    const std::array<Rect, PROJECTION_COUNT> shares = row ? grid(area, {5}) : grid(area, {3, 2});
    for (size_t k = 0; k < PROJECTION_COUNT; ++k) {
        const Rect& share = shares[k];
        // Capped so that a share lower than its label gives a viewport of height 0, not a negative
        // one.
        const int labelHeight = std::min(label, share.height);
        panels[k].viewport = {share.x, share.y + labelHeight, share.width,
                              share.height - labelHeight};
        // The last line's descenders reach the share's bottom edge.
        panels[k].labelX = share.x + 1;
        panels[k].labelY = share.y + labelHeight - text.base;
    }
    return panels;
}

Rect scaledRect(const Rect& rect, int width, int height, int framebufferWidth,
                int framebufferHeight)
{
    if (width <= 0 || height <= 0)
        return {};
    // Both edges are scaled and the size is their difference, so rectangles that touch still touch
    // after rounding down. From 3 to 5 pixels, x = 1 with width 2 becomes 1 to 5, width 4; scaling
    // the width itself would give 3 and leave a gap.
    auto scale = [](int value, int from, int to) { return value * to / from; };
    const int x = scale(rect.x, width, framebufferWidth),
              y = scale(rect.y, height, framebufferHeight);
    return {x, y, scale(rect.x + rect.width, width, framebufferWidth) - x,
            scale(rect.y + rect.height, height, framebufferHeight) - y};
}

ColourBarLayout colourBarLayout(int windowWidth, int windowHeight, int textWidth, int lineHeight,
                                int base)
{
    ColourBarLayout layout;
    const int left = windowWidth - textWidth - 1;
    // The second line's baseline. For height 600, lines of 20 and base 16 it is 564, so that line
    // spans 560 to 580 and the bar, 16 high from 562, sits in its middle.
    const int secondLine = windowHeight - base - lineHeight;
    layout.bar = {left, secondLine - (lineHeight - base) / 2, textWidth, base};
    layout.textX = left;
    layout.textY = secondLine - lineHeight;
    return layout;
}

std::vector<float> colourBarVertices(const Rect& bar)
{
    std::vector<float> vertices;
    for (int k = 0; k < AREA_COLOUR_STOP_COUNT; ++k) {
        // Dividing by one less than the stop count puts the last stop exactly on the right edge.
        const float x = bar.x + bar.width * float(k) / (AREA_COLOUR_STOP_COUNT - 1);
        const Rgb8& colour = areaColourStops()[k];
        // Top before bottom gives the strip its counter-clockwise winding; swapping them would
        // turn it round.
        for (const int y : {bar.y + bar.height, bar.y})
            vertices.insert(vertices.end(), {x, float(y), colour[0] / 255.0f, colour[1] / 255.0f,
                                             colour[2] / 255.0f});
    }
    return vertices;
}

bool showsProjectionLine(Projection projection, bool areaView, bool comparison)
{
    return projection != Projection::Equiangular || areaView || comparison;
}

std::string projectionInfoLine(Projection projection, const CellMetrics& metrics)
{
    return std::string("Projection: ") + projectionName(projection) + "  " + ratios(metrics);
}

std::vector<std::string> panelLabelLines(Projection projection, const CellMetrics& metrics)
{
    return {projectionName(projection), ratios(metrics)};
}

// The reference points into the cache: a later measurement, a release or a change of subdivision
// replaces what it refers to, and dropAreas empties its areas.
const CellMetrics& CellMetricsCache::get(Projection projection, int meshSubdivision, bool withAreas)
{
    if (meshSubdivision != subdivision) {
        metrics = {};
        subdivision = meshSubdivision;
    }
    std::optional<CellMetrics>& slot = metrics[projectionIndex(projection)];
    // Empty areas are the mark dropAreas leaves, so asking for areas then measures the whole slot
    // again, while asking for ratios alone reuses it.
    if (!slot || (withAreas && slot->cellAreas.empty()))
        slot = measureCells(projection, subdivision);
    return *slot;
}

void CellMetricsCache::dropAreas()
{
    for (std::optional<CellMetrics>& slot : metrics)
        if (slot)
            UninitialisedVector<double>().swap(slot->cellAreas);
}

void CellMetricsCache::release(Projection projection)
{
    metrics[projectionIndex(projection)].reset();
}

// Searches PROJECTIONS instead of casting the enum, so the index follows that array's order. A
// value not listed there would give PROJECTION_COUNT, one past the last slot of metrics.
size_t projectionIndex(Projection projection)
{
    return size_t(std::find(PROJECTIONS.begin(), PROJECTIONS.end(), projection) -
                  PROJECTIONS.begin());
}
