/*
 * Turns a path or a list of file names into the six images of a cube map and checks that they fit
 * together. The searches compare files with naming schemes, tables of one stem per face, and index
 * k means the same face in the stems, matches, paths and images throughout. findFaceSet looks on
 * disk, in a folder or by prefix, while orderFaceFiles sorts names it is given without touching
 * the disk. loadFaceImage then reads one face at a time, and checkFaceSet compares the loaded six.
 * Search and load failures come back as text in the result's error field.
 */
#include "FaceSet.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "FileExtension.h"
#include "PictureFile.h"

namespace fs = std::filesystem;

namespace faceset {

namespace {

struct NamingScheme
{
    std::string name; // how messages call the set
    std::array<std::string, FACE_COUNT> stems;
};

// The prefix may carry a folder: "sky/a" gives the stems "sky/a0" to "sky/a5" and the name
// "sky/a0..5".
NamingScheme numberedScheme(const std::string& prefix)
{
    NamingScheme scheme{prefix + "0..5", {}};
    for (int k = 0; k < FACE_COUNT; ++k)
        scheme.stems[k] = prefix + std::to_string(k);
    return scheme;
}

const std::vector<NamingScheme>& folderSchemes()
{
    // Stems must stand in face order, +X, -X, +Y, -Y, +Z, -Z, because their position becomes the
    // face index. The order of the schemes matters too: findInFolder settles ties in favour of the
    // earlier one.
    static const std::vector<NamingScheme> schemes = {
        numberedScheme(DEFAULT_FACE_PREFIX),
        {"posx..negz", {"posx", "negx", "posy", "negy", "posz", "negz"}},
        {"px..nz", {"px", "nx", "py", "ny", "pz", "nz"}},
    };
    return schemes;
}

bool isFile(const std::string& path)
{
    // The error_code overload makes a failed query, such as an unreadable folder, count as no file
    // instead of throwing.
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// The existing files of each face: stem plus each extension.
struct SchemeMatch
{
    std::array<std::vector<std::string>, FACE_COUNT> files;

    int presentCount() const
    {
        return int(std::count_if(files.begin(), files.end(),
                                 [](const std::vector<std::string>& f) { return !f.empty(); }));
    }
    // Counts faces, not files, so a face with two files still passes here; pathsOf turns that into
    // an error.
    bool complete() const { return presentCount() == FACE_COUNT; }
};

// Collects every extension that exists instead of stopping at the first, so that pathsOf can
// report an ambiguous face. The base goes in front of each stem unchanged and must end in a slash
// if it is a folder.
SchemeMatch matchScheme(const std::string& base, const NamingScheme& scheme)
{
    SchemeMatch match;
    for (int k = 0; k < FACE_COUNT; ++k)
        for (const char* extension : FACE_EXTENSIONS) {
            const std::string path = base + scheme.stems[k] + extension;
            if (isFile(path))
                match.files[k].push_back(path);
        }
    return match;
}

// "a, b or c".
std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string missingFaces(const NamingScheme& scheme, const SchemeMatch& match)
{
    std::vector<std::string> missing;
    for (int k = 0; k < FACE_COUNT; ++k)
        if (match.files[k].empty())
            missing.push_back(scheme.stems[k]);
    return joined(missing) + " missing";
}

// The six paths of a complete match, or an error when a face has more than one file.
FaceFiles pathsOf(const SchemeMatch& match)
{
    // Call only with a complete match: front() on a face without files is undefined.
    FaceFiles result;
    for (int k = 0; k < FACE_COUNT; ++k) {
        if (match.files[k].size() > 1) {
            result.error = std::string("several files for face ") + FACE_LABELS[k] + ": " +
                           joined(match.files[k]);
            // Drops the paths of the faces already handled, so an error never comes with a partly
            // filled set.
            result.paths = {};
            return result;
        }
        result.paths[k] = match.files[k].front();
    }
    return result;
}

FaceFiles failure(const std::string& error)
{
    FaceFiles result;
    result.error = error;
    return result;
}

FaceFiles findInFolder(const std::string& folder)
{
    std::string base = folder;
    // An empty folder stays empty, which keeps the paths relative; adding a slash would point them
    // at the root.
    if (!base.empty() && base.back() != '/')
        base += '/';

    std::vector<SchemeMatch> matches;
    std::vector<std::string> completeNames;
    for (const NamingScheme& scheme : folderSchemes()) {
        matches.push_back(matchScheme(base, scheme));
        if (matches.back().complete())
            completeNames.push_back(scheme.name);
    }
    // With two complete schemes there is no telling which is wanted, so neither is chosen. Past
    // this point at most one is complete, and having the highest possible count it is also the
    // nearest one below.
    if (completeNames.size() > 1)
        return failure("several complete face sets in " + folder + ": " + joined(completeNames));

    // The first scheme with the most faces present: the one the user most likely meant.
    size_t nearest = 0;
    // The strict comparison keeps the earlier scheme on a tie: counts of 2, 4 and 4 select index
    // 1.
    for (size_t i = 1; i < matches.size(); ++i)
        if (matches[i].presentCount() > matches[nearest].presentCount())
            nearest = i;
    const SchemeMatch& match = matches[nearest];
    if (match.complete())
        return pathsOf(match);
    if (match.presentCount() == 0)
        return failure("no complete face set in " + folder + ": no files named " + faceSetNames());
    return failure("no complete face set in " + folder + ": " +
                   missingFaces(folderSchemes()[nearest], match));
}

FaceFiles findByPrefix(const std::string& prefix)
{
    const NamingScheme scheme = numberedScheme(prefix);
    // The base is empty because the stems already contain the whole prefix, folder included.
    const SchemeMatch match = matchScheme("", scheme);
    if (match.complete())
        return pathsOf(match);
    if (match.presentCount() == 0)
        return failure("no face files " + scheme.name +
                       " (.bmp, .png or .jpg), and no folder of that name");
    return failure("no complete face set " + scheme.name + ": " + missingFaces(scheme, match));
}

// Grey with alpha has no GL format of its own that samples as grey; RGBA does.
std::vector<unsigned char> greyAlphaToRgba(const std::vector<unsigned char>& greyAlpha)
{
    // Two bytes per pixel become four: grey 200 with alpha 128 turns into 200, 200, 200, 128. The
    // input must hold whole pairs.
    std::vector<unsigned char> rgba(greyAlpha.size() * 2);
    for (size_t i = 0, o = 0; i < greyAlpha.size(); i += 2, o += 4) {
        rgba[o] = rgba[o + 1] = rgba[o + 2] = greyAlpha[i];
        rgba[o + 3] = greyAlpha[i + 1];
    }
    return rgba;
}

std::string faceName(int k, const FacePaths& paths)
{
    return std::string("face ") + FACE_LABELS[k] + " (" + paths[k] + ")";
}

// Why face k cannot join a cube map whose face +X is `first`, or empty when it can.
std::string faceProblem(const FaceImage& face, const FaceImage& first, bool firstIsSound,
                        int maxSize)
{
    // The first failing test decides the message. Squareness is tested before the comparison with
    // +X, so comparing widths also covers heights. A maxSize of zero or less means no limit.
    std::ostringstream why;
    const std::string size = std::to_string(face.width) + "x" + std::to_string(face.height);
    if (face.width <= 0 || face.height <= 0)
        why << "empty (" << size << ")";
    else if (face.width != face.height)
        why << size << " is not square";
    else if (maxSize > 0 && face.width > maxSize)
        why << size << " is larger than the largest cube map of " << maxSize << "x" << maxSize;
    else if (firstIsSound && face.width != first.width)
        why << size << " differs from the " << first.width << "x" << first.height << " of face +X";
    else if (firstIsSound && face.channels != first.channels)
        why << "channel count " << face.channels << " differs from the " << first.channels
            << " of face +X";
    return why.str();
}

} // namespace

std::string faceSetNames()
{
    std::vector<std::string> names;
    for (const NamingScheme& scheme : folderSchemes())
        names.push_back(scheme.name);
    return listed(names) + " (" +
           listed(std::vector<std::string>(FACE_EXTENSIONS.begin(), FACE_EXTENSIONS.end())) + ")";
}

FaceFiles findFaceSet(const std::string& path)
{
    // A folder takes precedence over files sharing its name as prefix. A failed query counts as
    // not a folder and leads to the prefix search.
    std::error_code ignored;
    if (fs::is_directory(path, ignored))
        return findInFolder(path);
    return findByPrefix(path);
}

FaceImage loadFaceImage(const std::string& path, const picture::PictureLimits& limits)
{
    picture::PictureFile file = picture::readImage(path, limits);
    FaceImage image;
    image.note = std::move(file.note);
    image.error = std::move(file.error);
    if (file.status == picture::PictureStatus::Unsupported)
        image.status = FaceStatus::UnsupportedFormat;
    // The note and error are already handed over, so a failed read still explains itself, but
    // without size or pixels.
    if (file.status != picture::PictureStatus::Read)
        return image;
    image.width = file.width;
    image.height = file.height;
    // The channel count must change together with the pixels on the next line, since two-channel
    // data is widened to RGBA there.
    image.channels = file.channels == 2 ? 4 : file.channels;
    image.pixels = file.channels == 2 ? greyAlphaToRgba(file.pixels) : std::move(file.pixels);
    image.status = FaceStatus::Loaded;
    return image;
}

std::vector<std::string> checkFaceSet(const std::array<FaceImage, FACE_COUNT>& faces,
                                      const FacePaths& paths, int maxSize)
{
    std::vector<std::string> problems;
    // Face +X is judged alone first. If it is unsound itself, the others are not compared with it:
    // a +X of 512x256 beside five 512x512 faces yields one problem, not six.
    const std::string firstProblem = faceProblem(faces[0], faces[0], false, maxSize);
    for (int k = 0; k < FACE_COUNT; ++k) {
        const std::string problem = faceProblem(faces[k], faces[0], firstProblem.empty(), maxSize);
        if (!problem.empty())
            problems.push_back(faceName(k, paths) + ": " + problem);
    }
    return problems;
}

namespace {

// A file's path without its extension, when the extension is one a face may have.
std::optional<std::string> faceStem(const std::string& file)
{
    for (const char* extension : FACE_EXTENSIONS)
        if (hasExtension(file, extension))
            return file.substr(0, file.size() - std::string(extension).size());
    return std::nullopt;
}

// The files in the order of `scheme`'s faces under `base`, when they are exactly its six.
std::optional<FacePaths> inSchemeOrder(const std::vector<std::string>& files,
                                       const std::string& base, const NamingScheme& scheme)
{
    FacePaths paths;
    for (const std::string& file : files) {
        const std::optional<std::string> stem = faceStem(file);
        // A file without a face extension has no stem, and an empty optional equals no string, so
        // it ends the search unmatched.
        const auto found = std::find_if(scheme.stems.begin(), scheme.stems.end(),
                                        [&](const std::string& s) { return base + s == stem; });
        if (found == scheme.stems.end())
            return std::nullopt;
        std::string& slot = paths[size_t(found - scheme.stems.begin())];
        // Rejects a second file for the same face, such as posx.png beside posx.jpg. With six
        // files and no repeats, every slot ends up filled, which is why the caller checks the
        // count first.
        if (!slot.empty())
            return std::nullopt;
        slot = file;
    }
    return paths;
}

} // namespace

FaceFiles orderFaceFiles(const std::vector<std::string>& files)
{
    if (files.size() == size_t(FACE_COUNT)) {
        const std::optional<std::string> first = faceStem(files[0]);
        std::vector<std::pair<std::string, NamingScheme>> candidates;
        // Dropping the last character of the first stem gives the prefix to try: "sky3.png" leads
        // to "sky", hence "sky0" to "sky5". Any of the six files may therefore come first.
        if (first && !first->empty())
            candidates.push_back({"", numberedScheme(first->substr(0, first->size() - 1))});
        // Taken from the first file only; a file from another folder then matches no stem and
        // rules the candidate out.
        const std::string folder = fs::path(files[0]).parent_path().string();
        for (const NamingScheme& scheme : folderSchemes())
            candidates.push_back({folder.empty() ? "" : folder + "/", scheme});
        for (const auto& [base, scheme] : candidates)
            if (const std::optional<FacePaths> paths = inSchemeOrder(files, base, scheme)) {
                FaceFiles result;
                result.paths = *paths;
                return result;
            }
    }
    return failure("not the six files of one face set: name them P0 to P5 or " + faceSetNames() +
                   ", all in one folder");
}

} // namespace faceset
