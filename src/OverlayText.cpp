/*
 * Turns a sphere's current state into overlay text through its getters; the lines are copies, so
 * they must be rebuilt after the sphere or the mode changes.
 */
#include "OverlayText.h"

#include <iomanip>
#include <sstream>

#include "Cubesphere.h"

const char* const OVERLAY_HINT = "Press SPACE to change the number of subdivisions";

namespace {

const char* cubemapModeName(int cubemapMode)
{
    if (cubemapMode == 1)
        return "Object";
    // Values other than 1 and 2, such as 0, count as refraction, matching the final else in
    // fsSource2.
    return cubemapMode == 2 ? "Reflection" : "Refraction";
}

} // namespace

std::vector<std::string> sphereInfoLines(const Cubesphere& sphere, int cubemapMode)
{
    // std::to_string would print a floating-point radius with six decimals; this gives 1.5 as
    // 1.500.
    std::ostringstream radius;
    radius << std::fixed << std::setprecision(3) << sphere.getRadius();
    return {"Subdivision: " + std::to_string(sphere.getSubdivision()),
            "Radius: " + radius.str(),
            std::string("Smooth: ") + (sphere.getSmooth() ? "true" : "false"),
            "Triangle Count: " + std::to_string(sphere.getTriangleCount()),
            "Vertex Count: " + std::to_string(sphere.getVertexCount()),
            "Index Count: " + std::to_string(sphere.getIndexCount()),
            std::string("Cubemap Mode: ") + cubemapModeName(cubemapMode)};
}
