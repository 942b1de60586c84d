// Benchmarks of making cube-map faces from a longitude-latitude picture.
//
// The picture is the Earth picture of the install script scaled up to 8192 x 4096 and written
// as a JPEG (quality 90) once per run; six 2048 x 2048 faces are made from it, 2 x 2 samples
// a texel. Each figure has its baseline in the same run:
// - the conversion (on all cores and on one) against decoding the JPEG through the viewer's
//   own reader, which it must not exceed, and against the direct double-precision conversion
//   make_cubemap used before (tests/support/ReferenceCubemap.h);
// - the viewer's and the export's load of the picture (decode and conversion) against the
//   same decode, which it must not exceed twice;
// - the whole make_cubemap process, and the same command with the old conversion (decode,
//   conversion, six BMP writes), for the ratio against the Python library's recorded time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AtomicFile.h"
#include "Bmp.h"
#include "CubemapFaces.h"
#include "FaceSet.h"
#include "FaceSource.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "ReferenceCubemap.h"
#include "ScaledEarth.h"

namespace {

const int PICTURE_WIDTH = 8192, PICTURE_HEIGHT = 4096;
const int FACE_SIZE = 2048;

std::string scratchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// Named after the process, so that runs side by side never share it; removed at exit.
const std::string& largePictureFile()
{
    static const std::string file =
        scratchFile(("bench_cubemap_8192x4096_" + std::to_string(getpid()) + ".jpg").c_str());
    return file;
}

void removeLargePicture()
{
    std::remove(largePictureFile().c_str());
}

// The Earth picture scaled up bilinearly, written once as a JPEG; its path.
const std::string& largePicture()
{
    static const std::string path = [] {
        const std::string& file = largePictureFile();
        const std::vector<unsigned char> large =
            scaledEarth(EARTH_IMAGE, PICTURE_WIDTH, PICTURE_HEIGHT);
        if (large.empty()) {
            std::fprintf(stderr, "cannot read %s\n", EARTH_IMAGE);
            std::exit(1);
        }
        picturetest::writeJpegFile(file, PICTURE_WIDTH, PICTURE_HEIGHT, 3, large.data(), 90);
        std::atexit(removeLargePicture);
        return file;
    }();
    return path;
}

const faceset::FaceImage& decodedPicture()
{
    static const faceset::FaceImage picture = faceset::loadFaceImage(largePicture());
    return picture;
}

cubemap::Picture pictureView()
{
    const faceset::FaceImage& picture = decodedPicture();
    return {picture.width, picture.height, picture.channels, picture.pixels.data()};
}

void BM_DecodeJpeg(benchmark::State& state)
{
    const std::string& path = largePicture();
    for (auto _ : state) {
        faceset::FaceImage picture = faceset::loadFaceImage(path);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Threads: 0 is one per core.
void BM_MakeFaces(benchmark::State& state)
{
    const cubemap::Picture picture = pictureView();
    for (auto _ : state) {
        cubemap::Faces faces = cubemap::makeFaces(picture, FACE_SIZE, 0, int(state.range(0)));
        benchmark::DoNotOptimize(faces[5].data());
    }
}
BENCHMARK(BM_MakeFaces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMakeFaces(benchmark::State& state)
{
    const cubemap::Picture picture = pictureView();
    for (auto _ : state) {
        cubemap::Faces faces = reference::makeFaces(picture, FACE_SIZE, 0);
        benchmark::DoNotOptimize(faces[5].data());
    }
}
BENCHMARK(BM_ReferenceMakeFaces)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the viewer and the export do with --faces PICTURE before the upload or the encoding.
void BM_FacesFromPicture(benchmark::State& state)
{
    const std::string& path = largePicture();
    facesource::PictureSettings settings;
    settings.faceSize = FACE_SIZE;
    for (auto _ : state) {
        facesource::MadeFaces made = facesource::facesFromPicture(path, settings);
        benchmark::DoNotOptimize(made.faces[5].pixels.data());
    }
}
BENCHMARK(BM_FacesFromPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void removeFaces(const std::string& prefix)
{
    for (int k = 0; k < faceset::FACE_COUNT; ++k)
        std::remove((prefix + std::to_string(k) + ".bmp").c_str());
}

void BM_MakeCubemapProcess(benchmark::State& state)
{
    const std::string prefix =
        scratchFile(("bench_cubemap_face_" + std::to_string(getpid()) + "_").c_str());
    const std::string command = std::string(MAKE_CUBEMAP_PROGRAM) + " --size " +
                                std::to_string(FACE_SIZE) + " " + largePicture() + " " + prefix +
                                " > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("make_cubemap failed");
    removeFaces(prefix);
}
BENCHMARK(BM_MakeCubemapProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// make_cubemap's steps with the old conversion: decode, convert, write six BMP faces.
void BM_ReferenceMakeCubemapSteps(benchmark::State& state)
{
    const std::string prefix =
        scratchFile(("bench_cubemap_reference_face_" + std::to_string(getpid()) + "_").c_str());
    for (auto _ : state) {
        const faceset::FaceImage picture = faceset::loadFaceImage(largePicture());
        const cubemap::Faces faces = reference::makeFaces(
            {picture.width, picture.height, picture.channels, picture.pixels.data()}, FACE_SIZE, 0);
        for (int k = 0; k < faceset::FACE_COUNT; ++k) {
            Image::Bmp writer;
            const std::string name = prefix + std::to_string(k) + ".bmp";
            writer.save(name.c_str(), FACE_SIZE, FACE_SIZE, 3, faces[k].data());
        }
    }
    removeFaces(prefix);
}
BENCHMARK(BM_ReferenceMakeCubemapSteps)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
