// Benchmarks of the picture reader and the PNG writer, each beside stb_image or
// stb_image_write doing the same work in the same run (stb is compiled into this benchmark
// alone, as the baseline; no program of the project has it):
// - JPEG decode of 8192 x 4096 longitude-latitude pictures (a size make_cubemap reads): the
//   project's Earth picture scaled up, and gradients with noise;
// - PNG decode of a 2048 x 2048 RGB face, the file our writer makes;
// - PNG encode of that face: ours against stb_image_write at its default level 8, with the
//   size of each file as a counter, since a faster encoder must not buy its speed with a
//   larger file than the baseline writes.
// The pictures are smooth gradients with a little noise, as photographs are: flat colour
// would flatter both decoders, pure noise both encoders' worst case.
// Every iteration gets fresh pages, as a first decode does (see FreshPagesMain.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <jpeglib.h>

#include "PictureFile.h"
#include "PngFile.h"
#include "ScaledEarth.h"

namespace {

constexpr int WORLD_WIDTH = 8192, WORLD_HEIGHT = 4096, FACE_SIZE = 2048;

// The pictures written for the benchmarks, removed when the program ends.
struct ScratchFiles
{
    std::vector<std::string> paths;
    ~ScratchFiles()
    {
        for (const std::string& path : paths)
            std::remove(path.c_str());
    }
};

std::string scratchFile(const char* name)
{
    static ScratchFiles files;
    files.paths.push_back((std::filesystem::temp_directory_path() / name).string());
    return files.paths.back();
}

std::vector<unsigned char> photoLikePixels(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int jitter = int(noise >> 29); // 0 to 7
            unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width + jitter);
            p[1] = static_cast<unsigned char>(y * 255 / height + jitter);
            p[2] = static_cast<unsigned char>((x + y) % 200 + jitter);
        }
    return rgb;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

void writeJpeg(const std::string& path, const std::vector<unsigned char>& rgb)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = WORLD_WIDTH;
    info.image_height = WORLD_HEIGHT;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * WORLD_WIDTH * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

// Quality 90 with 4:2:0 colour, as cameras and most image tools write: 0 the scaled Earth,
// 1 gradients with noise (whose entropy decoding, the part no SIMD speeds up, costs more).
const std::string& worldJpeg(int kind)
{
    static std::string paths[2];
    if (paths[kind].empty()) {
        paths[kind] =
            scratchFile(kind == 0 ? "bench_pictures_earth.jpg" : "bench_pictures_noise.jpg");
        writeJpeg(paths[kind], kind == 0 ? scaledEarth(EARTH_IMAGE, WORLD_WIDTH, WORLD_HEIGHT)
                                         : photoLikePixels(WORLD_WIDTH, WORLD_HEIGHT));
    }
    return paths[kind];
}

const std::vector<unsigned char>& facePixels()
{
    static const std::vector<unsigned char> pixels = photoLikePixels(FACE_SIZE, FACE_SIZE);
    return pixels;
}

const std::string& facePng()
{
    static const std::string path = [] {
        const std::string file = scratchFile("bench_pictures_face.png");
        writeBytes(file, encodePng(FACE_SIZE, FACE_SIZE, 3, facePixels().data()));
        return file;
    }();
    return path;
}

void setDecodedBytes(benchmark::State& state, int width, int height)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}

void readWithOurs(benchmark::State& state, const std::string& path, int width, int height)
{
    for (auto _ : state) {
        const picture::PictureFile file = picture::readImage(path, picture::WORLD_PICTURE_LIMITS);
        if (file.status != picture::PictureStatus::Read)
            state.SkipWithError(file.error.c_str());
        benchmark::DoNotOptimize(file.pixels.data());
    }
    setDecodedBytes(state, width, height);
}

void readWithStb(benchmark::State& state, const std::string& path, int width, int height)
{
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 0);
        if (!pixels)
            state.SkipWithError(stbi_failure_reason());
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    setDecodedBytes(state, width, height);
}

void BM_JpegDecodeWorld(benchmark::State& state)
{
    readWithOurs(state, worldJpeg(int(state.range(0))), WORLD_WIDTH, WORLD_HEIGHT);
}
BENCHMARK(BM_JpegDecodeWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StbJpegDecodeWorld(benchmark::State& state)
{
    readWithStb(state, worldJpeg(int(state.range(0))), WORLD_WIDTH, WORLD_HEIGHT);
}
BENCHMARK(BM_StbJpegDecodeWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PngDecodeFace(benchmark::State& state)
{
    readWithOurs(state, facePng(), FACE_SIZE, FACE_SIZE);
}
BENCHMARK(BM_PngDecodeFace)->Unit(benchmark::kMillisecond);

void BM_StbPngDecodeFace(benchmark::State& state)
{
    readWithStb(state, facePng(), FACE_SIZE, FACE_SIZE);
}
BENCHMARK(BM_StbPngDecodeFace)->Unit(benchmark::kMillisecond);

void BM_PngEncodeFace(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        const std::string png = encodePng(FACE_SIZE, FACE_SIZE, 3, facePixels().data());
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    setDecodedBytes(state, FACE_SIZE, FACE_SIZE);
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_PngEncodeFace)->Unit(benchmark::kMillisecond);

void BM_StbPngEncodeFace(benchmark::State& state)
{
    int size = 0;
    for (auto _ : state) {
        unsigned char* png = stbi_write_png_to_mem(facePixels().data(), FACE_SIZE * 3, FACE_SIZE,
                                                   FACE_SIZE, 3, &size);
        benchmark::DoNotOptimize(png);
        STBIW_FREE(png);
    }
    setDecodedBytes(state, FACE_SIZE, FACE_SIZE);
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_StbPngEncodeFace)->Unit(benchmark::kMillisecond);

} // namespace
