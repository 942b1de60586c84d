// libFuzzer target for the face-set loader: six face files of mixed formats, sizes and names
// (see FaceSetInput.h) written into a folder, found, loaded and checked as the viewer and the
// export tool do. Loaded faces must keep their promises; the check must name every bad face.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FaceSet.h"
#include "FaceSetInput.h"

namespace fs = std::filesystem;

namespace {

const std::string& scratchFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz-face-set-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return folder;
}

void checkFace(const faceset::FaceImage& face)
{
    if (face.status != faceset::FaceStatus::Loaded) {
        if (face.error.empty() || !face.pixels.empty())
            std::abort();
        return;
    }
    const size_t expected = size_t(face.width) * size_t(face.height) * size_t(face.channels);
    if (face.pixels.size() != expected || face.channels == 2 || face.channels < 1 ||
        face.channels > 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const stems[faceset::FACE_COUNT] = {"px", "nx", "py", "ny", "pz", "nz"};
    const std::string& folder = scratchFolder();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        fs::remove(entry.path());
    const auto records = fuzzing::readFaceRecords(data, size, faceset::FACE_COUNT);
    for (int k = 0; k < faceset::FACE_COUNT; ++k) {
        const fuzzing::FaceRecord& record = records[size_t(k)];
        std::ofstream(folder + "/" + stems[k] + fuzzing::FACE_SET_EXTENSIONS[record.extension],
                      std::ios::binary)
            .write(record.bytes.data(), std::streamsize(record.bytes.size()));
    }

    const faceset::FaceFiles files = faceset::findFaceSet(folder);
    if (!files.error.empty())
        std::abort(); // six files of one scheme were written
    std::array<faceset::FaceImage, faceset::FACE_COUNT> faces;
    bool allLoaded = true;
    for (int k = 0; k < faceset::FACE_COUNT; ++k) {
        faces[size_t(k)] = faceset::loadFaceImage(files.paths[size_t(k)]);
        checkFace(faces[size_t(k)]);
        allLoaded = allLoaded && faces[size_t(k)].status == faceset::FaceStatus::Loaded;
    }
    if (allLoaded) {
        const auto problems = faceset::checkFaceSet(faces, files.paths, 4096);
        const bool sound =
            faces[0].width == faces[0].height && faces[0].width > 0 && faces[0].width <= 4096;
        if (sound && problems.empty()) // then every face must match face +X
            for (const faceset::FaceImage& face : faces)
                if (face.width != faces[0].width || face.height != faces[0].height ||
                    face.channels != faces[0].channels)
                    std::abort();
    }
    return 0;
}
