// Tests of what --faces and a drop onto the window name: pictures made into faces (their face
// size, refusals and report) and dropped files sorted into a face set. Real files throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"
#include "CubemapFaces.h"
#include "FaceSource.h"

namespace {

// Checks facesource from its sizing rules up to whole pictures and drops. Tests without a fixture
// pass plain numbers and path strings to faceSizeFor, shapeProblem and planDrop. Tests on the
// PictureFile fixture write BMPs into a scratch folder, keep the bytes they wrote, and compare
// what facesFromPicture returns with cubemap::makeFaces run directly on those bytes. Failure
// travels as text: an empty error means success, and most messages are compared word for word, so
// rewording one means changing it here too.
TEST(FaceSource, FaceSizeIsAQuarterOfTheWidthRoundedDownToAPowerOfTwo)
{
    const struct
    {
        // An asked size of 0 means derive it: 8192 / 4 = 2048 is already a power of two, and
        // largest then cuts it to 1024 in the third case. 7 / 4 gives 1 in whole numbers. 300 is
        // no power of two, yet survives because it was asked for.
        int width, asked, largest, size;
    } cases[] = {
        {8192, 0, 8192, 2048},  {8000, 0, 8192, 1024}, // 2000 rounds down to 1024
        {8192, 0, 1024, 1024},                         // the driver's or the export's limit
        {7, 0, 8192, 1},        {4, 0, 8192, 1},       // never 0
        {8192, 300, 8192, 300},                        // an asked size is taken as it is
    };
    for (const auto& c : cases) {
        facesource::PictureSettings settings;
        settings.faceSize = c.asked;
        settings.maxFaceSize = c.largest;
        EXPECT_EQ(facesource::faceSizeFor(c.width, settings), c.size)
            << c.width << " asked " << c.asked << " at most " << c.largest;
    }
}

TEST(FaceSource, PicturesMustBeAboutTwiceAsWideAsHigh)
{
    // The slack grows with the picture: at height 32 one pixel either side of 64 passes, while at
    // height 4096 a width 58 over 8192 still does.
    for (auto [width, height] : {std::pair{64, 32}, {65, 32}, {63, 32}, {8192, 4096}, {8250, 4096}})
        EXPECT_EQ(facesource::shapeProblem(width, height), "") << width << "x" << height;
    EXPECT_EQ(facesource::shapeProblem(64, 64),
              "the picture is 64 x 64 pixels, not a longitude-latitude map twice as wide as high");
    // Just past the slack: 66 is two pixels over 64, and 8300 is 108 over 8192. 32 x 64 has the
    // right ratio the wrong way round.
    for (auto [width, height] : {std::pair{32, 64}, {66, 32}, {8300, 4096}, {10, 10}})
        EXPECT_NE(facesource::shapeProblem(width, height), "") << width << "x" << height;
}

// GoogleTest builds a new fixture object for every test, so each test gets its own dir and starts
// with empty pixels.
class PictureFile : public ::testing::Test
{
protected:
    // A picture whose left half is red and right half blue (red != blue shows swapped channels).
    std::string picture(const std::string& name, int width, int height)
    {
        // Rows are packed without padding, three bytes a pixel. An odd width gives the extra
        // column to blue: 129 makes 64 red columns and 65 blue.
        std::vector<unsigned char> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgb.insert(rgb.end(), {static_cast<unsigned char>(x < width / 2 ? 200 : 10), 50,
                                       static_cast<unsigned char>(x < width / 2 ? 10 : 220)});
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string.
        EXPECT_TRUE(Image::Bmp().save(dir.file(name).c_str(), width, height, 3, rgb.data()));
        pixels = rgb;
        return dir.file(name);
    }

    bmptest::ScratchDir dir;
    // The bytes of the latest picture() call; an earlier picture's are overwritten.
    std::vector<unsigned char> pixels;
};

TEST_F(PictureFile, APictureBecomesSixFacesAsTheConversionMakesThem)
{
    const std::string path = picture("world.bmp", 129, 64); // a pixel off; 129 / 4 gives 32
    facesource::PictureSettings settings;
    settings.frontLongitude = 90;
    const facesource::MadeFaces made = facesource::facesFromPicture(path, settings);
    // Fatal, since the checks below mean nothing once the conversion has been refused.
    ASSERT_EQ(made.error, "");
    // The size 32 and longitude 90 are spelled out here, so a setting lost on the way to the
    // conversion shows up as different pixels. Exact comparison works because an uncompressed BMP
    // gives back the bytes saved.
    const cubemap::Faces expected = cubemap::makeFaces({129, 64, 3, pixels.data()}, 32, 90);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(made.faces[k].status, faceset::FaceStatus::Loaded);
        EXPECT_EQ(made.faces[k].width, 32);
        EXPECT_EQ(made.faces[k].height, 32);
        EXPECT_EQ(made.faces[k].channels, 3);
        EXPECT_EQ(made.faces[k].pixels, expected[k]) << "face " << k;
    }
    const std::string start = "Made 6 faces of 32x32 from " + path + " (129x64) in ";
    // rfind with position 0 can match at the very start alone, which makes this a starts-with
    // test.
    EXPECT_EQ(made.report.rfind(start, 0), 0u) << made.report;
    const std::string seconds = made.report.substr(start.size());
    EXPECT_EQ(seconds.size(), 6u) << seconds; // "0.00 s"
    EXPECT_EQ(seconds.substr(1, 1) + seconds.substr(4), ". s") << seconds;
}

TEST_F(PictureFile, RefusalsSayWhy)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything reads it.
    std::ofstream(dir.file("notes.bmp")) << "not a picture";
    facesource::PictureSettings small;
    // An asked size above the limit is refused, whereas a derived one is reduced to it.
    small.faceSize = 600;
    small.maxFaceSize = 512;
    // Expected after the shape refusal alone: a square picture may be one face of a set.
    const std::string faceSetHint = "; a face set is a folder of six square faces named "
                                    "earth_cubemap0..5, posx..negz or px..nz (.bmp, .png "
                                    "or .jpg), or a prefix P for P0 to P5";
    const struct
    {
        std::string path;
        facesource::PictureSettings settings;
        // The path leads every error; two of the reasons name it again themselves, hence its
        // double appearance.
        std::string error;
    } cases[] = {
        {picture("square.bmp", 64, 64),
         {},
         dir.file("square.bmp") +
             ": the picture is 64 x 64 pixels, not a longitude-latitude map twice as wide as "
             "high" +
             faceSetHint},
        {dir.file("notes.bmp"),
         {},
         dir.file("notes.bmp") + ": " + dir.file("notes.bmp") +
             " is not a PNG, JPEG or BMP file; pictures must be PNG, JPEG or BMP"},
        {dir.file("missing.jpg"),
         {},
         dir.file("missing.jpg") + ": cannot read " + dir.file("missing.jpg") +
             ": No such file or directory"},
        {picture("world.bmp", 64, 32), small,
         dir.file("world.bmp") +
             ": faces of 600x600 are larger than the largest cube map of 512x512"},
    };
    for (const auto& c : cases) {
        const facesource::MadeFaces made = facesource::facesFromPicture(c.path, c.settings);
        EXPECT_EQ(made.error, c.error);
        EXPECT_EQ(made.report, "");
        // A refusal must not leave a face marked as loaded.
        EXPECT_EQ(made.faces[0].status, faceset::FaceStatus::Unreadable);
    }
}

TEST_F(PictureFile, OnlyAFileIsAPicture)
{
    // Makes "world" the beginning of an existing file's name, which still must not count as a
    // picture.
    picture("world.bmp", 64, 32);
    EXPECT_TRUE(facesource::isPicture(dir.file("world.bmp")));
    EXPECT_FALSE(facesource::isPicture(dir.file("")));      // a folder
    EXPECT_FALSE(facesource::isPicture(dir.file("world"))); // a prefix
}

// Dropped files come in the order the desktop gives; the set is recognised by its names.
TEST(FaceSource, DroppedFilesAreSortedIntoFaceOrderOrRefused)
{
    // Index is face order: positive before negative, x then y then z, matching 0 to 5.
    const faceset::FacePaths numbered = {"/d/sky0.png", "/d/sky1.png", "/d/sky2.png",
                                         "/d/sky3.png", "/d/sky4.png", "/d/sky5.png"};
    const faceset::FacePaths posneg = {"/d/posx.jpg", "/d/negx.jpg", "/d/posy.jpg",
                                       "/d/negy.jpg", "/d/posz.jpg", "/d/negz.jpg"};
    const faceset::FacePaths pn = {"px.bmp", "nx.bmp", "py.bmp", "ny.bmp", "pz.bmp", "nz.bmp"};
    for (const faceset::FacePaths& set : {numbered, posneg, pn}) {
        // Reversed, then swapped pairwise: no face is where face order puts it.
        std::vector<std::string> dropped(set.rbegin(), set.rend());
        // Turns the reversed order 5 4 3 2 1 0 into 2 4 3 5 1 0, so merely reversing the list back
        // would not pass.
        std::swap(dropped[0], dropped[3]);
        const facesource::DroppedFaces plan = facesource::planDrop(dropped);
        EXPECT_EQ(plan.error, "") << set[0];
        EXPECT_EQ(plan.facesPath, "");
        EXPECT_EQ(plan.files, set);
    }

    // A single file comes back through facesPath, while a set of six fills files and leaves
    // facesPath empty.
    const facesource::DroppedFaces one = facesource::planDrop({"/d/world.jpg"});
    EXPECT_EQ(one.facesPath, "/d/world.jpg");
    EXPECT_EQ(one.error, "");

    const std::string notASet = "not the six files of one face set: name them P0 to P5 or "
                                "earth_cubemap0..5, posx..negz or px..nz (.bmp, .png or .jpg), "
                                "all in one folder";
    // In turn: face 4 twice and no 5, a numbered file from another folder, the same with named
    // faces, an extension outside the list, and two naming schemes mixed. The last file is the
    // culprit in each, so files.back() identifies the case.
    const std::vector<std::vector<std::string>> refused = {
        {"/d/sky0.png", "/d/sky1.png", "/d/sky2.png", "/d/sky3.png", "/d/sky4.png", "/d/sky4.jpg"},
        {"/d/sky0.png", "/d/sky1.png", "/d/sky2.png", "/d/sky3.png", "/d/sky4.png", "/e/sky5.png"},
        {"/d/posx.jpg", "/d/negx.jpg", "/d/posy.jpg", "/d/negy.jpg", "/d/posz.jpg", "/e/negz.jpg"},
        {"/d/px.png", "/d/nx.png", "/d/py.png", "/d/ny.png", "/d/pz.png", "/d/nz.gif"},
        {"/d/px.png", "/d/nx.png", "/d/py.png", "/d/ny.png", "/d/pz.png", "/d/negz.png"},
    };
    for (const std::vector<std::string>& files : refused)
        EXPECT_EQ(facesource::planDrop(files).error, notASet) << files.back();

    // Counts other than 1 and 6 get a message about the number, even though the repeated names
    // could not form a set either.
    for (size_t count : {0, 2, 7}) {
        const std::vector<std::string> files(count, "/d/world.jpg");
        EXPECT_EQ(facesource::planDrop(files).error,
                  "drop one picture, or the six files of a face set, not " + std::to_string(count) +
                      " files");
    }
}

} // namespace
