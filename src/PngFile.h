// Encoding 8-bit images as PNG, in memory or into files written through a temporary file that
// replaces the target only once it is complete.
#pragma once

#include <string>

// `pixels`: `height` rows of `width` * `channels` bytes (1 grey, 2 grey-alpha, 3 RGB, 4 RGBA),
// top row first, tightly packed. The PNG file's bytes; empty when there is no picture or the
// encoder fails (out of memory).
std::string encodePng(int width, int height, int channels, const unsigned char* pixels);

// `pixels` as for encodePng. On failure the file at `path` is left as it was and false is
// returned with `error` set.
bool writePngFile(const std::string& path, int width, int height, int channels,
                  const unsigned char* pixels, std::string& error);
