// The area view's colours, without GL: each cell's log2 of its area over the mean cell area on a
// diverging colour map, spread onto the vertices of a mesh, and the stops of the colour bar.
#pragma once

#include <array>
#include <string>

#include "UninitialisedVector.h"

class Cubesphere;
struct CellMetrics;

using Rgb8 = std::array<unsigned char, 3>;
// Four bytes per vertex: red, green, blue, alpha.
using VertexColours = UninitialisedVector<unsigned char>;

// The map spans log2 ratios from -AREA_SCALE_LOG2 (blue) to +AREA_SCALE_LOG2 (red); values
// beyond take the end colours. Equal to the mean is the neutral middle.
inline constexpr double AREA_SCALE_LOG2 = 1.0;
// What the colour bar's ends mean, drawn beneath it.
extern const char* const AREA_SCALE_TEXT;

// ColorBrewer's 11-class RdBu, from the smallest cells (dark blue) to the largest (dark red),
// evenly spaced over the scale.
inline constexpr int AREA_COLOUR_STOP_COUNT = 11;
const std::array<Rgb8, AREA_COLOUR_STOP_COUNT>& areaColourStops();

// The colour of a log2 area ratio: linear between the stops, clamped at the ends.
Rgb8 areaColour(double log2Ratio);

// One RGBA colour (4 bytes, alpha 255) per vertex of `mesh`, whose cells must be those of
// `metrics` (same subdivision). A flat mesh's vertex takes its cell's colour; a smooth mesh's
// grid point, shared by up to four cells of its face, the mean of their log2 ratios. Empty when
// the cell counts differ.
VertexColours areaVertexColours(const Cubesphere& mesh, const CellMetrics& metrics);
