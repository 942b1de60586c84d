// Benchmarks of Image::Bmp.
//
// A 512 x 512 RGB face, the size the cube-map maker writes: save (one copy of the pixels, one
// write), read, and the refusal of a small file whose header claims a huge image (must cost
// no allocation).
//
// 2048 x 2048 decodes, each beside its baseline in the same run:
// - 24- and 32-bit files against stb_image reading the same file, and against the floor of
//   any decoder that keeps both arrays of the API: allocating and writing them once;
// - an 8-bit run-length file, encoded the way common tools write it (one run per change of
//   value, about 3.3 pixels a run, rows padded to a multiple of 4 pixels, an end of line per
//   row), against allocating and writing the decoded bytes once.
// Every iteration gets fresh pages, as a first decode does (see main).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include "Bmp.h"

namespace {

const int FACE_SIZE = 512;
const int LARGE_SIZE = 2048;

std::string scratchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// Bytes that vary from pixel to pixel, so that no step can take a shortcut.
std::vector<unsigned char> patternPixels(int width, int height, int channels)
{
    std::vector<unsigned char> pixels(size_t(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    return pixels;
}

void BM_SaveFace(benchmark::State& state)
{
    const std::vector<unsigned char> pixels = patternPixels(FACE_SIZE, FACE_SIZE, 3);
    const std::string path = scratchFile("bench_bmp_save.bmp");
    Image::Bmp bmp;
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp.save(path.c_str(), FACE_SIZE, FACE_SIZE, 3, pixels.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveFace)->Unit(benchmark::kMicrosecond);

void BM_ReadFace(benchmark::State& state)
{
    const std::vector<unsigned char> pixels = patternPixels(FACE_SIZE, FACE_SIZE, 3);
    const std::string path = scratchFile("bench_bmp_read.bmp");
    Image::Bmp bmp;
    bmp.save(path.c_str(), FACE_SIZE, FACE_SIZE, 3, pixels.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp.read(path.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadFace)->Unit(benchmark::kMicrosecond);

// A 100-byte file claiming 16384 x 16384 pixels at 32 bits: refused from the header alone.
void BM_RefuseHugeClaim(benchmark::State& state)
{
    std::vector<unsigned char> file(100, 0);
    const unsigned char header[] = {'B', 'M', 100, 0, 0,    0, 0, 0, 0, 0,    54, 0, 0, 0,  40,
                                    0,   0,   0,   0, 0x40, 0, 0, 0, 0, 0x40, 0,  1, 0, 32, 0};
    std::copy(std::begin(header), std::end(header), file.begin());
    const std::string path = scratchFile("bench_bmp_huge.bmp");
    writeBytes(path, file);
    Image::Bmp bmp;
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp.read(path.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(BM_RefuseHugeClaim)->Unit(benchmark::kMicrosecond);

// A bottom-up 2048 x 2048 file of the given bit count, written once per benchmark.
std::string largeFile(int bitCount)
{
    const std::string path =
        scratchFile(("bench_bmp_large" + std::to_string(bitCount) + ".bmp").c_str());
    const std::vector<unsigned char> pixels = patternPixels(LARGE_SIZE, LARGE_SIZE, bitCount / 8);
    Image::Bmp().save(path.c_str(), LARGE_SIZE, LARGE_SIZE, bitCount / 8, pixels.data());
    return path;
}

void setDecodedBytes(benchmark::State& state, int64_t bytesPerImage)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytesPerImage);
}

void BM_ReadLarge(benchmark::State& state)
{
    const int bitCount = int(state.range(0));
    const std::string path = largeFile(bitCount);
    for (auto _ : state) {
        Image::Bmp bmp; // destroyed in the loop: the next read gets fresh pages
        if (!bmp.read(path.c_str()))
            state.SkipWithError(bmp.getError().c_str());
        benchmark::DoNotOptimize(bmp.getDataRGB());
    }
    setDecodedBytes(state, int64_t(LARGE_SIZE) * LARGE_SIZE * bitCount / 8);
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadLarge)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_StbLoadLarge(benchmark::State& state)
{
    const int bitCount = int(state.range(0));
    const std::string path = largeFile(bitCount);
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
        if (!pixels)
            state.SkipWithError(stbi_failure_reason());
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    setDecodedBytes(state, int64_t(LARGE_SIZE) * LARGE_SIZE * bitCount / 8);
    std::remove(path.c_str());
}
BENCHMARK(BM_StbLoadLarge)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// Allocates `arrays` blocks of `bytes` and writes each once, in ordinary pages.
void allocateAndWrite(benchmark::State& state, size_t bytes, int arrays)
{
    for (auto _ : state) {
        std::vector<void*> blocks;
        for (int i = 0; i < arrays; ++i) {
            blocks.push_back(std::malloc(bytes));
            std::memset(blocks.back(), i + 1, bytes);
            benchmark::DoNotOptimize(blocks.back());
        }
        for (void* block : blocks)
            std::free(block);
    }
}

void BM_WriteBothArraysLarge(benchmark::State& state)
{
    const int64_t bytes = int64_t(LARGE_SIZE) * LARGE_SIZE * state.range(0) / 8;
    allocateAndWrite(state, size_t(bytes), 2);
    setDecodedBytes(state, bytes);
}
BENCHMARK(BM_WriteBothArraysLarge)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// Encodes indices the way common tools do: each row padded to a multiple of 4 pixels, one
// encoded run (at most 255) per change of value, an end-of-line code per row.
std::vector<unsigned char> encodeRunLength(const std::vector<unsigned char>& indices, int width,
                                           int height)
{
    const int paddedWidth = (width + 3) / 4 * 4;
    std::vector<unsigned char> stream;
    std::vector<unsigned char> row(size_t(paddedWidth), 0);
    for (int y = height - 1; y >= 0; --y) { // bottom-up
        std::copy_n(indices.begin() + ptrdiff_t(y) * width, width, row.begin());
        for (int x = 0; x < paddedWidth;) {
            int run = 1;
            while (x + run < paddedWidth && run < 255 && row[size_t(x + run)] == row[size_t(x)])
                ++run;
            stream.push_back(static_cast<unsigned char>(run));
            stream.push_back(row[size_t(x)]);
            x += run;
        }
        stream.push_back(0);
        stream.push_back(0);
    }
    stream.push_back(0);
    stream.push_back(1);
    return stream;
}

// Rows of runs 1 to 6 pixels long (3.5 on average), each of another index than the last.
std::vector<unsigned char> runsOfIndices(int width, int height)
{
    std::vector<unsigned char> indices(size_t(width) * height);
    uint32_t random = 12345;
    unsigned char value = 0;
    for (size_t i = 0; i < indices.size();) {
        random = random * 1664525u + 1013904223u;
        const size_t run = 1 + (random >> 16) % 6;
        value = static_cast<unsigned char>(value + 1 + (random >> 8) % 200);
        for (size_t k = 0; k < run && i < indices.size(); ++k)
            indices[i++] = value;
    }
    return indices;
}

std::string largeRunLengthFile()
{
    const std::vector<unsigned char> stream =
        encodeRunLength(runsOfIndices(LARGE_SIZE, LARGE_SIZE), LARGE_SIZE, LARGE_SIZE);
    const uint32_t offset = 54 + 1024;
    std::vector<unsigned char> file(offset, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(offset + stream.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, LARGE_SIZE);
    put32(22, LARGE_SIZE);
    put32(26, 1 | 8 << 16); // planes, bits per pixel
    put32(30, 1);           // run-length, 8 bits
    put32(34, uint32_t(stream.size()));
    put32(46, 256);
    file.insert(file.end(), stream.begin(), stream.end());
    const std::string path = scratchFile("bench_bmp_rle8.bmp");
    writeBytes(path, file);
    return path;
}

void BM_ReadRunLengthLarge(benchmark::State& state)
{
    const std::string path = largeRunLengthFile();
    for (auto _ : state) {
        Image::Bmp bmp;
        if (!bmp.read(path.c_str()))
            state.SkipWithError(bmp.getError().c_str());
        benchmark::DoNotOptimize(bmp.getDataRGB());
    }
    setDecodedBytes(state, int64_t(LARGE_SIZE) * LARGE_SIZE);
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadRunLengthLarge)->Unit(benchmark::kMillisecond);

void BM_WriteOutputOnceLarge(benchmark::State& state)
{
    const int64_t bytes = int64_t(LARGE_SIZE) * LARGE_SIZE;
    allocateAndWrite(state, size_t(bytes), 1);
    setDecodedBytes(state, bytes);
}
BENCHMARK(BM_WriteOutputOnceLarge)->Unit(benchmark::kMillisecond);

} // namespace
