// The Earth picture the project's cube map comes from (2048 x 1024), scaled up bilinearly: a
// real longitude-latitude picture at the sizes the picture benchmarks need, smoother than a
// photograph taken at that size.
#pragma once

#include <algorithm>
#include <vector>

#include "PictureFile.h"

// `width` x `height` RGB pixels, rows top first; empty when `earthPath` cannot be read.
inline std::vector<unsigned char> scaledEarth(const char* earthPath, int width, int height)
{
    const picture::PictureFile earth = picture::readImage(earthPath, picture::WORLD_PICTURE_LIMITS);
    if (earth.status != picture::PictureStatus::Read)
        return {};
    const std::vector<unsigned char> small = picture::rgbPixels(earth);
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) * earth.width / width - 0.5;
            const double v = (y + 0.5) * earth.height / height - 0.5;
            const int x0 = std::max(0, int(u)), y0 = std::max(0, int(v));
            const int x1 = std::min(x0 + 1, earth.width - 1);
            const int y1 = std::min(y0 + 1, earth.height - 1);
            const double fx = std::clamp(u - x0, 0.0, 1.0), fy = std::clamp(v - y0, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int px, int py) {
                    return small[(size_t(py) * size_t(earth.width) + size_t(px)) * 3 + size_t(c)];
                };
                const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
                const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
                rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] =
                    static_cast<unsigned char>(top * (1 - fy) + bottom * fy + 0.5);
            }
        }
    return rgb;
}
