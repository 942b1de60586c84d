// libFuzzer target for make_cubemap's picture path: a longitude-latitude picture read within
// the tool's limits, checked for its shape, made RGB and projected onto six faces of 8 x 8
// pixels.
#include <cstdint>
#include <cstdlib>

#include "CubemapFaces.h"
#include "FaceSet.h"
#include "InMemoryFile.h"
#include "PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    constexpr int FACE_SIZE = 8;
    const picture::PictureFile file =
        picture::readImage(fuzzing::writeInMemoryFile(bytes, size), picture::WORLD_PICTURE_LIMITS);
    if (file.status != picture::PictureStatus::Read ||
        !cubemap::shapeRefusal(file.width, file.height).empty())
        return 0;
    const std::vector<unsigned char> rgb = picture::rgbPixels(file);
    const cubemap::Picture world{file.width, file.height, rgb.data()};
    for (int face = 0; face < faceset::FACE_COUNT; ++face)
        if (cubemap::makeFace(world, face, FACE_SIZE, 0.0).size() != FACE_SIZE * FACE_SIZE * 3)
            std::abort();
    return 0;
}
