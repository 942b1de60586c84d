/*
 * Makes six square RGB cube-map faces out of one longitude-latitude picture, and sorts dropped
 * paths into a single path, an ordered face set or a refusal. A path goes through decoding in
 * readPicture and then to facesFromImage, where an already decoded picture enters directly; there
 * the shape and edge length are settled before cubemap::makeFaces runs. Refusals travel as message
 * text, so callers test for an empty string.
 */
#include "FaceSource.h"

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "CubemapFaces.h"
#include "Timer.h"

namespace facesource {

namespace {

std::string faceSetHint()
{
    return "a face set is a folder of six square faces named " + faceset::faceSetNames() +
           ", or a prefix P for P0 to P5";
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The faces keep their default Unreadable status, and the note is carried along so that a
// misleading file name is still reported when the picture is refused.
MadeFaces refusal(const std::string& why, const std::string& note = "")
{
    MadeFaces made;
    made.error = why;
    made.note = note;
    return made;
}

} // namespace

bool isPicture(const std::string& path)
{
    // With an error code passed in, a path that cannot be examined gives false instead of
    // throwing.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

std::string shapeProblem(int width, int height)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0)
        return "the picture is " + size + " pixels, empty";
    // Widened first, since twice a large height overflows an int. At width 1000, height 505 is off
    // by 10 and passes (1000 <= 1000), while 506 is off by 12 and fails. The one-pixel allowance
    // admits tiny odd sizes such as 5 x 2.
    const long long excess = std::llabs(static_cast<long long>(width) - 2LL * height);
    if (excess <= 1 || excess * 100 <= width)
        return "";
    return "the picture is " + size + " pixels, not a longitude-latitude map twice as wide as high";
}

std::string readPicture(const std::string& path, faceset::FaceImage& picture)
{
    picture = faceset::loadFaceImage(path, picture::WORLD_PICTURE_LIMITS);
    if (picture.status != faceset::FaceStatus::Loaded)
        return picture.error;
    // A picture of the wrong shape stays Loaded, which lets the caller tell it from one that
    // failed to decode.
    return shapeProblem(picture.width, picture.height);
}

int faceSizeFor(int pictureWidth, const PictureSettings& settings)
{
    if (settings.faceSize > 0)
        return settings.faceSize;
    // Width 5000 allows 1250, so doubling stops at 1024; a width below 8 leaves 1.
    int size = 1;
    while (size * 2 <= pictureWidth / 4 && size * 2 <= settings.maxFaceSize)
        size *= 2;
    return size;
}

MadeFaces facesFromPicture(const std::string& path, const PictureSettings& settings)
{
    Timer timer;
    faceset::FaceImage picture;
    const std::string problem = readPicture(path, picture);
    // Only decoding failures end here; facesFromImage finds a wrong shape again and adds the
    // naming hint.
    if (picture.status != faceset::FaceStatus::Loaded)
        return refusal(path + ": " + problem, picture.note);
    return facesFromImage(picture, path, settings, timer);
}

MadeFaces facesFromImage(const faceset::FaceImage& picture, const std::string& name,
                         const PictureSettings& settings, Timer& timer)
{
    const std::string problem = shapeProblem(picture.width, picture.height);
    // A picture of the wrong shape was perhaps meant as one face.
    if (!problem.empty())
        return refusal(name + ": " + problem + "; " + faceSetHint(), picture.note);
    const int size = faceSizeFor(picture.width, settings);
    // Only an asked size can exceed a limit of 1 or more, as the default stops doubling before it.
    if (size > settings.maxFaceSize)
        return refusal(name + ": faces of " + sizeText(size, size) +
                           " are larger than the largest cube map of " +
                           sizeText(settings.maxFaceSize, settings.maxFaceSize),
                       picture.note);

    cubemap::Faces faces =
        cubemap::makeFaces({picture.width, picture.height, picture.channels, picture.pixels.data()},
                           size, settings.frontLongitude);
    MadeFaces made;
    made.note = picture.note;
    for (int k = 0; k < faceset::FACE_COUNT; ++k) {
        faceset::FaceImage& face = made.faces[k];
        face.width = face.height = size;
        face.channels = 3;
        // Moving avoids copying the pixels, which needs `faces` to stay non-const.
        face.pixels = std::move(faces[k]);
        face.status = faceset::FaceStatus::Loaded;
    }
    std::ostringstream report;
    report << "Made 6 faces of " << sizeText(size, size) << " from " << name << " ("
           << sizeText(picture.width, picture.height) << ") in " << std::fixed
           << std::setprecision(2) << timer.getElapsedTime() << " s";
    made.report = report.str();
    return made;
}

DroppedFaces planDrop(const std::vector<std::string>& paths)
{
    DroppedFaces dropped;
    if (paths.size() == 1) {
        // Not examined here: the path may be a picture, a folder or a prefix.
        dropped.facesPath = paths[0];
    } else if (paths.size() == size_t(faceset::FACE_COUNT)) {
        const faceset::FaceFiles files = faceset::orderFaceFiles(paths);
        dropped.files = files.paths;
        dropped.error = files.error;
    } else {
        dropped.error = "drop one picture, or the six files of a face set, not " +
                        std::to_string(paths.size()) + " files";
    }
    return dropped;
}

} // namespace facesource
