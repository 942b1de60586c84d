#include "ProjectionViews.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "AreaColours.h"

namespace {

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

// Equal viewports in rows of perRow[row] each, row 0 on top: as wide as the longest row allows,
// each row centred across the area and the rows centred down it.
std::array<Rect, PROJECTION_COUNT> grid(int width, int height, const std::vector<int>& perRow)
{
    const int columns = *std::max_element(perRow.begin(), perRow.end());
    const int rows = int(perRow.size());
    const int panelWidth = width / columns, panelHeight = height / rows;
    std::array<Rect, PROJECTION_COUNT> panels;
    size_t next = 0;
    for (int row = 0; row < rows; ++row) {
        const int left = (width - perRow[row] * panelWidth) / 2;
        const int bottom = height - (row + 1) * panelHeight - (height - rows * panelHeight) / 2;
        for (int column = 0; column < perRow[row]; ++column)
            panels[next++] = {left + column * panelWidth, bottom, panelWidth, panelHeight};
    }
    return panels;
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

std::array<Rect, PROJECTION_COUNT> comparisonViewports(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // The sphere fills a panel's shorter side: the layout with the longer one draws it larger.
    const bool row = std::min(width / 5, height) >= std::min(width / 3, height / 2);
    return row ? grid(width, height, {5}) : grid(width, height, {3, 2});
}

ColourBarLayout colourBarLayout(int windowWidth, int windowHeight, int textWidth, int lineHeight,
                                int base)
{
    ColourBarLayout layout;
    const int left = windowWidth - textWidth - 1;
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
        const float x = bar.x + bar.width * float(k) / (AREA_COLOUR_STOP_COUNT - 1);
        const Rgb8& colour = areaColourStops()[k];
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

const CellMetrics& CellMetricsCache::get(Projection projection, int meshSubdivision, bool withAreas)
{
    if (meshSubdivision != subdivision) {
        metrics = {};
        subdivision = meshSubdivision;
    }
    std::optional<CellMetrics>& slot = metrics[projectionIndex(projection)];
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

size_t projectionIndex(Projection projection)
{
    return size_t(std::find(PROJECTIONS.begin(), PROJECTIONS.end(), projection) -
                  PROJECTIONS.begin());
}
