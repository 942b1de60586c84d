// The viewer's mapping views without GL: the lens, the comparison view's viewports, the colour
// bar's place and the texts that name a mapping and its distortion.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "CellMetrics.h"
#include "Matrices.h"
#include "Projection.h"

// A rectangle in pixels, origin at the lower left as GL counts.
struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The viewer's lens: vertical field of view 40 degrees, near plane 0.1, far plane 100.
Matrix4 viewerPerspective(float aspect);
// The same lens with its 40 degrees across the shorter side, so that a narrow panel shows the
// whole sphere that a square one does.
Matrix4 panelPerspective(float aspect);

// The overlay's text that the comparison panels keep clear of: `topLines` lines at the
// window's top (the parameters and the mapping's line; the frame rate and the colour bar take
// fewer on the right), the hint's line at its bottom and each panel's label, lines
// `lineHeight` apart with `base` pixels above the baseline.
struct OverlayLines
{
    int topLines = 0, lineHeight = 0, base = 0;
};

// A comparison panel: the viewport its sphere is drawn in and, beneath it, the baseline's
// left end of its label's first line; window pixels.
struct ComparisonPanel
{
    Rect viewport;
    int labelX = 0, labelY = 0;
};

// The lines of a panel's label (panelLabelLines).
inline constexpr int PANEL_LABEL_LINES = 2;

// Five equal panels, one per mapping in PROJECTIONS order, centred in the part of a width x
// height window that the overlay's lines leave free between its top and bottom: a row, or 3
// above 2 when that draws the spheres larger. Each panel's label takes the bottom of its
// share, so that no sphere runs into text. A window too low to keep half its height free of
// the top and bottom lines gives the panels its whole height. Empty viewports when there is
// no room for them.
std::array<ComparisonPanel, PROJECTION_COUNT> comparisonPanels(int width, int height,
                                                               const OverlayLines& text);
// `rect` of a width x height window in a framebuffer of another size (high-density screens).
Rect scaledRect(const Rect& rect, int width, int height, int framebufferWidth,
                int framebufferHeight);

// The colour bar right-aligned under the frame rate (on the second line), its scale text under
// it (on the third), both `textWidth` wide.
struct ColourBarLayout
{
    Rect bar;
    int textX = 0, textY = 0; // the text's pen
};
ColourBarLayout colourBarLayout(int windowWidth, int windowHeight, int textWidth, int lineHeight,
                                int base);
// The bar as a triangle strip, counter-clockwise, of x, y, r, g, b per vertex (colours 0 to 1):
// the area colour map's stops from the left (smallest) to the right (largest), top and bottom.
std::vector<float> colourBarVertices(const Rect& bar);

// The overlay's extra line is shown when the mapping is not the default or a view is on, so
// that the default overlay stays as it always was.
bool showsProjectionLine(Projection projection, bool areaView, bool comparison);
// "Projection: NAME  area A.AA  edge E.EE": the grid's area and edge ratios.
std::string projectionInfoLine(Projection projection, const CellMetrics& metrics);
// A comparison panel's label: its name, then "area A.AA  edge E.EE".
std::vector<std::string> panelLabelLines(Projection projection, const CellMetrics& metrics);

// Each mapping's metrics at the mesh's subdivision, measured once per rebuild that needs them
// rather than per frame; a new subdivision drops them all.
class CellMetricsCache
{
public:
    // Measures when nothing is kept for `projection`, or when `withAreas` asks for the cell
    // areas and they were dropped.
    const CellMetrics& get(Projection projection, int subdivision, bool withAreas = false);
    void release(Projection projection);
    // Frees the kept cell areas, one double per cell, and keeps the ratios: only the area
    // view's colours read the areas, once per rebuild.
    void dropAreas();

private:
    int subdivision = 0;
    std::array<std::optional<CellMetrics>, PROJECTION_COUNT> metrics;
};

// The place of `projection` in PROJECTIONS.
size_t projectionIndex(Projection projection);
