// The texts of the viewer's information overlay, apart from the frame rate: made here, without
// GL, so that the viewer, its tests and its frame benchmark draw the same lines.
#pragma once

#include <string>
#include <vector>

class Cubesphere;

// The seven lines of the top-left block: subdivision, radius (3 decimals), smooth, triangle,
// vertex and index counts, and the cube-map mode (1 "Object", 2 "Reflection", else
// "Refraction").
std::vector<std::string> sphereInfoLines(const Cubesphere& sphere, int cubemapMode);

// The hint at the bottom of the window.
extern const char* const OVERLAY_HINT;
