// libFuzzer target for make_cubemap's picture path: a longitude-latitude picture read within
// the tool's limits, checked for its shape and projected onto six faces of 8 x 8 pixels, on
// one thread so that a finding replays the same way.
#include <cstdint>
#include <cstdlib>

#include "CubemapFaces.h"
#include "FaceSet.h"
#include "FaceSource.h"
#include "InMemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    constexpr int FACE_SIZE = 8;
    faceset::FaceImage picture;
    if (!facesource::readPicture(fuzzing::writeInMemoryFile(bytes, size), picture).empty())
        return 0;
    const cubemap::Faces faces =
        cubemap::makeFaces({picture.width, picture.height, picture.channels, picture.pixels.data()},
                           FACE_SIZE, 0.0, 1);
    for (const std::vector<unsigned char>& face : faces)
        if (face.size() != FACE_SIZE * FACE_SIZE * 3)
            std::abort();
    return 0;
}
