// One-channel images widened to RGB and RGBA.
#include "PixelExpansion.h"

std::vector<unsigned char> greyToRgb(const unsigned char* grey, size_t pixelCount)
{
    std::vector<unsigned char> rgb;
    if (!grey)
        return rgb;
    // pixelCount counts pixels, not bytes: two greys 10 and 200 become six bytes, 10 10 10 200 200
    // 200, without reallocating on the way.
    rgb.reserve(pixelCount * 3);
    for (size_t i = 0; i < pixelCount; ++i)
        rgb.insert(rgb.end(), {grey[i], grey[i], grey[i]});
    return rgb;
}

std::vector<unsigned char> alphaToWhiteRgba(const unsigned char* alpha, size_t pixelCount)
{
    std::vector<unsigned char> rgba;
    if (!alpha)
        return rgba;
    rgba.reserve(pixelCount * 4);
    // Colour stays constant and only alpha varies, so coverage 0 gives transparent white, not
    // black.
    for (size_t i = 0; i < pixelCount; ++i)
        rgba.insert(rgba.end(), {255, 255, 255, alpha[i]});
    return rgba;
}
