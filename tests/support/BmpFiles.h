// Helpers for the BMP tests: a scratch directory, whole-file reads and writes, and a builder of
// BMP bytes written independently of Image::Bmp::save.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<uint8_t>;

// A fresh directory, removed with its contents at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bmptest-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            dir = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putU16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void putU32(Bytes& b, size_t at, uint32_t v)
{
    putU16(b, at, v);
    putU16(b, at + 2, v >> 16);
}

inline uint32_t getU32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

inline uint16_t getU16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The fields of a BMP header that the reader uses; the pixel bytes follow at `offset`.
struct BmpHeader
{
    int32_t width = 1;
    int32_t height = 1;
    int16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t offset = 70; // past the masks, so that they are not pixel bytes
    uint32_t masks[4] = {0, 0, 0, 0};
};

inline Bytes makeBmp(const BmpHeader& header, const Bytes& pixels)
{
    Bytes b(header.offset, 0);
    if (b.size() < 70)
        b.resize(70, 0);
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 10, header.offset);
    putU32(b, 14, 40);
    putU32(b, 18, uint32_t(header.width));
    putU32(b, 22, uint32_t(header.height));
    putU16(b, 26, 1);
    putU16(b, 28, uint16_t(header.bitCount));
    putU32(b, 30, header.compression);
    for (int i = 0; i < 4; ++i)
        putU32(b, 54 + 4 * i, header.masks[i]);
    b.resize(header.offset);
    b.insert(b.end(), pixels.begin(), pixels.end());
    putU32(b, 2, uint32_t(b.size()));
    return b;
}

} // namespace bmptest
