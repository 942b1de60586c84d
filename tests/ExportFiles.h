// Reading back what the mesh export writes: little-endian words of a GLB and the PNG images
// it embeds or writes beside an OBJ. Shared by the export tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/PictureFiles.h"

namespace exportfiles {

inline uint32_t readU32(const std::string& bytes, size_t offset)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline float readF32(const std::string& bytes, size_t offset)
{
    uint32_t bits = readU32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The PNG files in a GLB's binary chunk, found by their signature and cut after the CRC of
// their IEND chunk.
inline std::vector<std::string> embeddedPngs(const std::string& binary)
{
    const std::string signature = "\x89PNG\r\n\x1a\n";
    std::vector<std::string> pngs;
    for (size_t at = binary.find(signature); at != std::string::npos;
         at = binary.find(signature, at + 1)) {
        pngs.push_back(binary.substr(at, binary.find("IEND", at) + 8 - at));
    }
    return pngs;
}

using picturetest::DecodedImage;
using picturetest::decodePng;

} // namespace exportfiles
