// Reading back what the mesh export writes: little-endian words of a GLB and the PNG images
// it embeds or writes beside an OBJ. Shared by the export tests.
#pragma once

#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

struct DecodedImage
{
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels; // as stored, rows top first; empty when undecodable
};

// `channels` 0 keeps the file's own channel count; 1 to 4 converts to that many.
inline DecodedImage decodePng(const std::string& png, int channels = 0)
{
    DecodedImage image;
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()),
                              &image.width, &image.height, &image.channels, channels);
    if (pixels) {
        image.channels = channels ? channels : image.channels;
        image.pixels.assign(pixels, pixels + size_t(image.width) * image.height * image.channels);
        stbi_image_free(pixels);
    }
    return image;
}

} // namespace exportfiles
