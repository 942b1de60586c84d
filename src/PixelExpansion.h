// One-channel images widened on the CPU for GL implementations without texture swizzle
// (WebGL 2), into the colours that the desktop's swizzle reads from the one channel.
// Pixels are tightly packed; a null input gives an empty result.
#pragma once

#include <cstddef>
#include <vector>

// Grey g becomes (g, g, g): what the desktop's (red, red, red, 1) swizzle shows.
std::vector<unsigned char> greyToRgb(const unsigned char* grey, size_t pixelCount);

// Coverage a becomes (255, 255, 255, a): what the desktop's (1, 1, 1, red) swizzle shows.
std::vector<unsigned char> alphaToWhiteRgba(const unsigned char* alpha, size_t pixelCount);
