// File-name extensions compared as users write them: ".PNG" is a PNG as much as ".png".
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

// True when `path` ends in `lowercaseExtension` (".png"), in any case.
inline bool hasExtension(const std::string& path, const std::string& lowercaseExtension)
{
    return path.size() >= lowercaseExtension.size() &&
           std::equal(lowercaseExtension.begin(), lowercaseExtension.end(),
                      path.end() - lowercaseExtension.size(),
                      [](char wanted, char c) { return wanted == std::tolower((unsigned char)c); });
}
