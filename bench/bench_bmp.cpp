// Benchmarks of Image::Bmp on a 512 x 512 RGB face, the size the cube-map maker writes: save
// (one copy of the pixels, one write), read (checks, one read, flip and channel swap), and the
// refusal of a small file whose header claims a huge image (must cost no allocation).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bmp.h"

namespace {

const int SIZE = 512;

std::string scratchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

std::vector<unsigned char> facePixels()
{
    std::vector<unsigned char> pixels(size_t(SIZE) * SIZE * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    return pixels;
}

void BM_SaveFace(benchmark::State& state)
{
    const std::vector<unsigned char> pixels = facePixels();
    const std::string path = scratchFile("bench_bmp_save.bmp");
    Image::Bmp bmp;
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp.save(path.c_str(), SIZE, SIZE, 3, pixels.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveFace)->Unit(benchmark::kMicrosecond);

void BM_ReadFace(benchmark::State& state)
{
    const std::vector<unsigned char> pixels = facePixels();
    const std::string path = scratchFile("bench_bmp_read.bmp");
    Image::Bmp bmp;
    bmp.save(path.c_str(), SIZE, SIZE, 3, pixels.data());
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
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    Image::Bmp bmp;
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp.read(path.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(BM_RefuseHugeClaim)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
