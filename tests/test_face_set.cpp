// Face sets on the CPU: every naming scheme and extension found in a folder or by prefix, the
// errors for several, incomplete and ambiguous sets, faces decoded from BMP, PNG and JPEG, and
// the checks that six faces make a cube map.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"
#include "FaceSet.h"
#include "PictureFiles.h"
#include "PngFile.h"

using faceset::FACE_COUNT;
using faceset::FaceImage;
using faceset::FaceStatus;

namespace {

// Writes small face files into scratch folders and checks the three steps that lead to a cube map:
// findFaceSet turns a folder or prefix into six paths, loadFaceImage decodes one path, and
// checkFaceSet judges six decoded faces together. The tests of the first two steps write their
// faces mostly through writeFace, whose pixels come from testPixels, so a decoded face can be
// compared with known bytes. The last step is tested on images built in memory. Position in an
// array is the face number throughout, in the order +X, -X, +Y, -Y, +Z, -Z, and the expected paths
// and messages depend on that order.
const std::array<std::string, FACE_COUNT> POSNEG = {"posx", "negx", "posy", "negy", "posz", "negz"};
const std::array<std::string, FACE_COUNT> PN = {"px", "nx", "py", "ny", "pz", "nz"};
const std::array<std::string, FACE_COUNT> EARTH = {"earth_cubemap0", "earth_cubemap1",
                                                   "earth_cubemap2", "earth_cubemap3",
                                                   "earth_cubemap4", "earth_cubemap5"};

// 3 x 2 pixels: odd width (rows not a multiple of 4 bytes), top row red and bottom row blue so
// that a flipped image or swapped channels show; the alpha channel counts up so that it cannot
// be mistaken for a constant.
constexpr int W = 3, H = 2;
// Returns the pixels row by row from the top, without padding. Pixel (1, 0) is 200, 90, 10, 120 as
// RGBA, and (2, 1) is 10, 140, 200, 200. With 3 or 4 channels the leading values are kept; 1
// channel keeps red as the grey, and 2 channels keep red and alpha.
std::vector<unsigned char> testPixels(int channels)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const unsigned char rgba[4] = {
                (unsigned char)(y == 0 ? 200 : 10), (unsigned char)(40 + 50 * x),
                (unsigned char)(y == 0 ? 10 : 200), (unsigned char)(100 + 20 * (y * W + x))};
            if (channels == 1)
                pixels.push_back(rgba[0]);
            else if (channels == 2)
                pixels.insert(pixels.end(), {rgba[0], rgba[3]});
            else
                pixels.insert(pixels.end(), rgba, rgba + channels);
        }
    return pixels;
}

// Writes one face of the test pixels in the format the extension names.
void writeFace(const std::string& path, int channels = 3)
{
    const std::vector<unsigned char> pixels = testPixels(channels);
    // The extension includes its dot and is compared with its case, so only ".png" and ".jpg" in
    // lower case choose those formats. Any other name, such as "readme.txt" or "posx.gif", gets
    // BMP data, which is enough for tests that look only at names.
    const std::string ext = std::filesystem::path(path).extension().string();
    bool written = false;
    std::string error;
    if (ext == ".png")
        written = writePngFile(path, W, H, channels, pixels.data(), error);
    else if (ext == ".jpg")
        written = picturetest::writeJpegFile(path, W, H, channels, pixels.data(), 100);
    else
        written = Image::Bmp().save(path.c_str(), W, H, channels, pixels.data());
    // A fatal assertion returns from this helper alone; the calling test is marked as failed but
    // continues.
    ASSERT_TRUE(written) << path;
}

// A count below FACE_COUNT leaves out the last faces: 5 writes stems[0] to stems[4] and no -Z
// face.
void writeSet(const std::string& dir, const std::array<std::string, FACE_COUNT>& stems,
              const std::string& ext, int count = FACE_COUNT)
{
    for (int k = 0; k < count; ++k)
        writeFace(dir + "/" + stems[k] + ext);
}

// Gets the folder as the parent of a path inside it; "x" serves only to form that path. The result
// has no trailing slash, so dir + "/" + name gives exactly the paths the tests expect.
std::string folderOf(const bmptest::ScratchDir& scratch)
{
    return std::filesystem::path(scratch.file("x")).parent_path().string();
}

TEST(FaceSetFind, EveryNamingSchemeAndExtensionIsFoundInFaceOrder)
{
    for (const auto* stems : {&EARTH, &POSNEG, &PN})
        for (const char* ext : faceset::FACE_EXTENSIONS) {
            // A new folder for each combination: a set left from an earlier round would make the
            // search report several sets or several files for a face.
            bmptest::ScratchDir scratch;
            const std::string dir = folderOf(scratch);
            writeSet(dir, *stems, ext);
            const faceset::FaceFiles found = faceset::findFaceSet(dir);
            ASSERT_EQ(found.error, "") << (*stems)[0] << ext;
            for (int k = 0; k < FACE_COUNT; ++k)
                EXPECT_EQ(found.paths[k], dir + "/" + (*stems)[k] + ext);
        }
}

TEST(FaceSetFind, APrefixNamesItsSixNumberedFaces)
{
    bmptest::ScratchDir scratch;
    // "sky" is the start of file names and not a folder, so the search has to append the face
    // number to it directly. Face 2 gets another extension to show that each face's extension is
    // looked up separately.
    const std::string prefix = folderOf(scratch) + "/sky";
    for (int k = 0; k < FACE_COUNT; ++k)
        writeFace(prefix + std::to_string(k) + (k == 2 ? ".png" : ".jpg"));

    const faceset::FaceFiles found = faceset::findFaceSet(prefix);
    ASSERT_EQ(found.error, "");
    EXPECT_EQ(found.paths[0], prefix + "0.jpg");
    EXPECT_EQ(found.paths[2], prefix + "2.png");
    EXPECT_EQ(found.paths[5], prefix + "5.jpg");
}

TEST(FaceSetFind, FacesOfOneSetMayHaveDifferentExtensions)
{
    bmptest::ScratchDir scratch;
    const std::string dir = folderOf(scratch);
    // Writes px to pz as JPEG; the sixth face follows as PNG and completes the set.
    writeSet(dir, PN, ".jpg", 5);
    writeFace(dir + "/nz.png");
    const faceset::FaceFiles found = faceset::findFaceSet(dir);
    ASSERT_EQ(found.error, "");
    EXPECT_EQ(found.paths[5], dir + "/nz.png");
}

TEST(FaceSetFind, ErrorsNameTheSetsOrTheMissingFaces)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        std::string error; // after "DIR"
    };
    // A complete set must be the only one, and each of its faces must have one file. In "nearest
    // set" the earth names have one face of six and the px names four, so the message lists what
    // the px names lack. In "nothing there", posx.gif has a known stem but an extension that is
    // not accepted, so it does not count as a face.
    const std::vector<Case> cases = {
        {"two complete sets",
         {"posx.jpg", "negx.jpg", "posy.jpg", "negy.jpg", "posz.jpg", "negz.jpg", "px.png",
          "nx.png", "py.png", "ny.png", "pz.png", "nz.png"},
         ": several complete face sets in DIR: posx..negz, px..nz"},
        {"one face missing",
         {"px.png", "nx.png", "py.png", "ny.png", "pz.png"},
         ": no complete face set in DIR: nz missing"},
        // the set with more faces is the nearest, not the first scheme
        {"nearest set",
         {"earth_cubemap0.bmp", "px.jpg", "nx.jpg", "ny.jpg", "nz.jpg"},
         ": no complete face set in DIR: py, pz missing"},
        {"nothing there",
         {"readme.txt", "posx.gif"},
         ": no complete face set in DIR: no files named earth_cubemap0..5, posx..negz or px..nz "
         "(.bmp, .png or .jpg)"},
        {"two files for a face",
         {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png", "py.jpg"},
         ": several files for face +Y: DIR/py.png, DIR/py.jpg"},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so files of one case cannot complete or confuse the set
        // of the next.
        bmptest::ScratchDir scratch;
        const std::string dir = folderOf(scratch);
        for (const std::string& name : c.files)
            writeFace(dir + "/" + name);
        const faceset::FaceFiles found = faceset::findFaceSet(dir);

        // Drops the leading ": " that every expected text in the table carries. ": no complete
        // face set in DIR: nz missing" is compared from "no complete" on.
        std::string expected = c.error.substr(2);
        // Puts the real folder in place of each DIR; the case with two files for a face has two of
        // them. The search restarts from the beginning every time, so the loop ends only if the
        // folder's own path does not contain "DIR".
        for (size_t at; (at = expected.find("DIR")) != std::string::npos;)
            expected.replace(at, 3, dir);
        EXPECT_EQ(found.error, expected) << c.what;
        // A failed search must leave the paths empty, even in the cases where some or all faces
        // were found.
        EXPECT_EQ(found.paths[0], "") << c.what;
    }
}

TEST(FaceSetFind, APrefixWithoutFacesSaysSo)
{
    bmptest::ScratchDir scratch;
    const std::string prefix = folderOf(scratch) + "/sky";
    // Must run before any face is written: with no file at all the message also mentions the
    // missing folder, while with some files it lists the absent faces.
    EXPECT_EQ(faceset::findFaceSet(prefix).error,
              "no face files " + prefix + "0..5 (.bmp, .png or .jpg), and no folder of that name");
    writeFace(prefix + "0.png");
    writeFace(prefix + "4.bmp");
    // Faces 0 and 4 exist, so 1, 2, 3 and 5 are listed, each as the prefix and number without an
    // extension, since any of the three would do.
    EXPECT_EQ(faceset::findFaceSet(prefix).error, "no complete face set " + prefix +
                                                      "0..5: " + prefix + "1, " + prefix + "2, " +
                                                      prefix + "3, " + prefix + "5 missing");
}

TEST(FaceSetLoad, EveryFormatGivesRowsTopFirstInRgbOrder)
{
    struct Case
    {
        const char* file;
        int channelsWritten, channelsLoaded;
    };
    // Channel counts are kept except for grey with alpha, which is loaded as four channels.
    const Case cases[] = {
        {"grey.png", 1, 1}, {"rgb.png", 3, 3}, {"rgba.png", 4, 4}, {"greyalpha.png", 2, 4},
        {"grey.bmp", 1, 1}, {"rgb.bmp", 3, 3}, {"rgba.bmp", 4, 4}, {"upper.PNG", 3, 3},
    };
    bmptest::ScratchDir scratch;
    for (const Case& c : cases) {
        const std::string path = scratch.file(c.file);
        const std::vector<unsigned char> written = testPixels(c.channelsWritten);
        std::string error;
        // writeFace would store BMP data under this name because it compares the extension with
        // its case, so the PNG writer is called directly.
        if (std::string(c.file) == "upper.PNG")
            writePngFile(path, W, H, 3, written.data(), error);
        else
            writeFace(path, c.channelsWritten);

        const FaceImage face = faceset::loadFaceImage(path);
        // Fatal, because the checks below index into the pixels, which are empty when loading
        // fails.
        ASSERT_EQ(face.status, FaceStatus::Loaded) << c.file << ": " << face.error;
        EXPECT_EQ(face.width, W) << c.file;
        EXPECT_EQ(face.height, H) << c.file;
        EXPECT_EQ(face.channels, c.channelsLoaded) << c.file;
        if (c.channelsWritten == 2) {
            // grey, grey, grey, alpha
            const std::vector<unsigned char> rgba = testPixels(4);
            for (int i = 0; i < W * H; ++i) {
                // The grey written to the two-channel file is the red value of the test pixels, so
                // red and blue of the loaded face must both equal rgba[4 * i].
                EXPECT_EQ(face.pixels[4 * i + 0], rgba[4 * i]) << i;
                EXPECT_EQ(face.pixels[4 * i + 2], rgba[4 * i]) << i;
                EXPECT_EQ(face.pixels[4 * i + 3], rgba[4 * i + 3]) << i;
            }
        } else {
            // Whole-vector equality also checks the size: three channels give 3 * 2 * 3 = 18
            // bytes, so any row padding from the file must be gone.
            EXPECT_EQ(face.pixels, written) << c.file;
        }
    }
}

TEST(FaceSetLoad, JpegFacesAreRgbAndCloseToWhatWasWritten)
{
    bmptest::ScratchDir scratch;
    const std::string path = scratch.file("face.jpg");
    writeFace(path);
    const FaceImage face = faceset::loadFaceImage(path);
    ASSERT_EQ(face.status, FaceStatus::Loaded) << face.error;
    ASSERT_EQ(face.channels, 3);
    // Fatal, since the lines below read up to index 11.
    ASSERT_EQ(face.pixels.size(), size_t(W * H * 3));
    // lossy, and chroma is subsampled: only the red top row and blue bottom row survive clearly
    EXPECT_GT(face.pixels[0], face.pixels[2]);
    // 3 * W = 9 is where the bottom row starts, so this compares red at index 9 with blue at index
    // 11.
    EXPECT_LT(face.pixels[3 * W], face.pixels[3 * W + 2]);
}

TEST(FaceSetLoad, BadFilesAreReportedAsUnreadableOrUnsupported)
{
    bmptest::ScratchDir scratch;
    // Starts as a valid PNG with two channels; its header is altered further down.
    writeFace(scratch.file("huge.png"), 2);
    bmptest::writeFile(scratch.file("text.png"), {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    bmptest::writeFile(scratch.file("text.bmp"), {'n', 'o', 't', ' ', 'b', 'm', 'p'});
    // a 16-bit BMP decodes but has no face format; 2 x 2 pixels of 2 bytes fill 4-byte rows
    bmptest::BmpHeader header;
    header.width = header.height = 2;
    header.bitCount = 16;
    bmptest::writeFile(scratch.file("rgb16.bmp"), makeBmp(header, bmptest::Bytes(8, 0x1f)));

    // a grey-alpha PNG header claiming 20000 x 20000 pixels over a few bytes of data: 0.8 GB
    // as stored, within the decoder's own limit, but 1.6 GB once made RGBA
    bmptest::Bytes huge = bmptest::readFile(scratch.file("huge.png"));
    // The loop below writes bytes 16 to 23, so the file must be at least that long.
    ASSERT_GT(huge.size(), 24u);
    // The size fields follow the 8-byte signature and the chunk's length and type, 4 bytes each.
    // 0x4e20 is 20000.
    for (int at : {16, 20}) // IHDR width and height, big-endian
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0x4e, huge[at + 3] = 0x20;
    bmptest::writeFile(scratch.file("huge.png"), huge);

    // Unreadable covers files that are absent, damaged or refused for their size;
    // UnsupportedFormat means that decoding worked but the pixels fit no face format.
    const struct
    {
        const char* file;
        FaceStatus status;
    } cases[] = {
        {"missing.png", FaceStatus::Unreadable}, {"missing.bmp", FaceStatus::Unreadable},
        {"text.png", FaceStatus::Unreadable},    {"text.bmp", FaceStatus::Unreadable},
        {"huge.png", FaceStatus::Unreadable},    {"rgb16.bmp", FaceStatus::UnsupportedFormat}};
    for (const auto& c : cases) {
        const FaceImage face = faceset::loadFaceImage(scratch.file(c.file));
        EXPECT_EQ(face.status, c.status) << c.file;
        EXPECT_NE(face.error, "") << c.file;
        // No pixels may remain after a failure, whatever its kind.
        EXPECT_TRUE(face.pixels.empty()) << c.file;
    }
    // refused before decoding, not after allocating what the header claims
    EXPECT_EQ(faceset::loadFaceImage(scratch.file("huge.png")).error,
              "the picture is 20000 x 20000 pixels, more than the 16384 x 16384 a face may have");
}

// Builds a black face without a file. faceOf(0, 0) is marked Loaded yet has no pixels, so the
// check has to notice its size and cannot rely on the status.
FaceImage faceOf(int width, int height, int channels = 3)
{
    FaceImage face;
    face.width = width;
    face.height = height;
    face.channels = channels;
    face.pixels.assign(size_t(width) * height * channels, 0);
    face.status = FaceStatus::Loaded;
    return face;
}

TEST(FaceSetCheck, OneLinePerBadFaceNamingItAndWhy)
{
    // These names only appear in the messages; no such files are written, so the check has to work
    // from the images alone.
    const faceset::FacePaths paths = {"a0", "a1", "a2", "a3", "a4", "a5"};
    struct Case
    {
        const char* what;
        std::array<FaceImage, FACE_COUNT> faces;
        // The largest side allowed, with 0 for no limit: 8x8 faces pass at 8 and fail at 4.
        int maxSize;
        std::vector<std::string> problems;
    };
    const FaceImage good = faceOf(8, 8);
    // Each face is compared with face +X and gets at most one line, in face order. In "mixed", 8x4
    // is reported as not square and not also as a different size. When +X itself is bad, the
    // others are not compared with it, but their own shape is still checked, which is why 6x8 is
    // reported and the 8x8 faces are not.
    const std::vector<Case> cases = {
        {"sound", {good, good, good, good, good, good}, 0, {}},
        {"sound at the size limit", {good, good, good, good, good, good}, 8, {}},
        {"mixed",
         {good, faceOf(8, 4), faceOf(4, 4), faceOf(0, 0), faceOf(8, 8, 1), good},
         0,
         {"face -X (a1): 8x4 is not square", "face +Y (a2): 4x4 differs from the 8x8 of face +X",
          "face -Y (a3): empty (0x0)",
          "face +Z (a4): channel count 1 differs from the 3 of face +X"}},
        // a bad first face is reported once, not as a size difference of every other face
        {"bad first face",
         {faceOf(6, 4), good, good, good, good, faceOf(6, 8)},
         0,
         {"face +X (a0): 6x4 is not square", "face -Z (a5): 6x8 is not square"}},
        // a face that did not load has no channels to compare
        {"unloaded first face",
         {FaceImage(), good, good, good, good, good},
         0,
         {"face +X (a0): empty (0x0)"}},
        {"too large",
         {good, good, good, good, good, good},
         4,
         {"face +X (a0): 8x8 is larger than the largest cube map of 4x4",
          "face -X (a1): 8x8 is larger than the largest cube map of 4x4",
          "face +Y (a2): 8x8 is larger than the largest cube map of 4x4",
          "face -Y (a3): 8x8 is larger than the largest cube map of 4x4",
          "face +Z (a4): 8x8 is larger than the largest cube map of 4x4",
          "face -Z (a5): 8x8 is larger than the largest cube map of 4x4"}},
    };
    // Comparing whole vectors fails on an extra, missing or reordered line as well as on wrong
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(faceset::checkFaceSet(c.faces, paths, c.maxSize), c.problems) << c.what;
}

} // namespace
