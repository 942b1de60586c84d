// Tests of the cube-map maker's projection: GL's face orientation, the geographic frame (north
// up, east to the right seen from outside) and the picture sampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"
#include "CubemapFaces.h"
#include "CubemapLookup.h"
#include "PngFile.h"
#include "ReferenceCubemap.h"
#include "RunProcess.h"

namespace {

TEST(CubemapFaces, EveryTexelDirectionLooksUpThatTexel)
{
    for (int face = 0; face < 6; ++face) {
        for (double s : {0.1, 0.5, 0.8}) {
            for (double t : {0.2, 0.5, 0.9}) {
                const glcubemap::Lookup hit = glcubemap::lookup(cubemap::faceDirection(face, s, t));
                EXPECT_EQ(hit.face, face) << s << " " << t;
                EXPECT_NEAR(hit.s, s, 1e-12) << "face " << face;
                EXPECT_NEAR(hit.t, t, 1e-12) << "face " << face;
            }
        }
    }
}

// Picture bytes that change from pixel to pixel by up to the whole range, so that any error
// in a sample's position shows in its value: the worst case for the fast projection.
std::vector<unsigned char> noise(int width, int height, int channels)
{
    std::vector<unsigned char> pixels(size_t(width) * height * channels);
    unsigned state = 12345;
    for (unsigned char& byte : pixels) {
        state = state * 1103515245 + 12345;
        byte = static_cast<unsigned char>(state >> 23);
    }
    return pixels;
}

int largestDifference(const cubemap::Faces& a, const cubemap::Faces& b)
{
    int largest = 0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a[k].size(), b[k].size());
        for (size_t i = 0; i < std::min(a[k].size(), b[k].size()); ++i)
            largest = std::max(largest, std::abs(int(a[k][i]) - int(b[k][i])));
    }
    return largest;
}

// The fast faces stay within one level of the direct double-precision projection, on odd
// picture and face sizes (no size divides another) and front longitudes that wrap.
TEST(CubemapFaces, WithinOneLevelOfTheDirectProjection)
{
    const struct
    {
        int width, height, size;
        double front;
    } cases[] = {
        {64, 32, 16, 0},    {101, 50, 13, 37.3}, {2000, 1001, 96, -170},
        {256, 128, 33, 90}, {30, 15, 7, 725},    {1024, 512, 64, -0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                     std::to_string(c.size) + " front " + std::to_string(c.front));
        const std::vector<unsigned char> rgb = noise(c.width, c.height, 3);
        const cubemap::Picture picture{c.width, c.height, 3, rgb.data()};
        EXPECT_LE(largestDifference(cubemap::makeFaces(picture, c.size, c.front),
                                    reference::makeFaces(picture, c.size, c.front)),
                  1);
    }
}

// Grey pictures give grey faces with the level repeated; RGBA pictures the RGB faces of their
// colours, alpha ignored. Both as the same picture stored as RGB.
TEST(CubemapFaces, GreyAndRgbaPicturesGiveTheFacesOfTheirRgb)
{
    const int width = 90, height = 45, size = 11;
    for (int channels : {1, 4}) {
        const std::vector<unsigned char> stored = noise(width, height, channels);
        std::vector<unsigned char> rgb;
        for (size_t i = 0; i < stored.size(); i += channels)
            for (int c = 0; c < 3; ++c)
                rgb.push_back(stored[i + (channels == 1 ? 0 : c)]);
        EXPECT_EQ(cubemap::makeFaces({width, height, channels, stored.data()}, size, 20),
                  cubemap::makeFaces({width, height, 3, rgb.data()}, size, 20))
            << channels << " channels";
    }
}

// The rows are shared out among threads; the bytes must not depend on how. 37 x 6 rows do not
// split evenly among 2 or 16 threads, and 300 threads are more than there are rows.
TEST(CubemapFaces, TheBytesDoNotDependOnTheThreadCount)
{
    const std::vector<unsigned char> rgb = noise(200, 100, 3);
    const cubemap::Picture picture{200, 100, 3, rgb.data()};
    const cubemap::Faces one = cubemap::makeFaces(picture, 37, 10, 1);
    for (int threads : {2, 16, 300})
        EXPECT_EQ(cubemap::makeFaces(picture, 37, 10, threads), one) << threads << " threads";
}

TEST(CubemapFaces, FrontFaceShowsThePictureUnmirrored)
{
    // An 8 x 4 picture (45-degree cells): red in the east, green in the north. The front face
    // (+Z, longitude 0 at its centre) must show north at the top and east on the right; a
    // mirrored or upside-down face swaps the corners.
    std::vector<unsigned char> rgb;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            rgb.push_back(column >= 4 ? 255 : 0); // longitude > 0
            rgb.push_back(row < 2 ? 255 : 0);     // latitude > 0
            rgb.push_back(0);
        }
    }
    const cubemap::Picture picture{8, 4, 3, rgb.data()};
    const int size = 8;
    const std::vector<unsigned char> face = cubemap::makeFaces(picture, size, 0)[4];
    auto colourAt = [&](int column, int row) {
        const unsigned char* p = &face[3 * (row * size + column)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The corner texels lie near 32 degrees from the centre, well inside one cell each.
    EXPECT_EQ(colourAt(size - 2, 1), (std::vector<int>{255, 255, 0})); // north-east
    EXPECT_EQ(colourAt(1, 1), (std::vector<int>{0, 255, 0}));          // north-west
    EXPECT_EQ(colourAt(size - 2, size - 2), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(colourAt(1, size - 2), (std::vector<int>{0, 0, 0}));
}

TEST(CubemapFaces, SamplingWrapsAcrossTheDateLine)
{
    // 2 x 1: west black, east grey. The one texel of face -Z looks at longitude 180, where
    // its samples 26.6 degrees either side mix the two edges: 35 and 65, mean 50. Clamping
    // at the edges instead of wrapping would give 100 or 0 on one side.
    const unsigned char rgb[] = {0, 0, 0, 100, 100, 100};
    const cubemap::Faces faces = cubemap::makeFaces({2, 1, 3, rgb}, 1, 0);
    EXPECT_EQ(faces[5], (std::vector<unsigned char>{50, 50, 50}));
    // +Z at longitude 0 sees the east pixel's centre at +90 and the west's at -90 equally.
    EXPECT_EQ(faces[4], (std::vector<unsigned char>{50, 50, 50}));
}

using bmptest::Bytes;

// Runs the tool in a scratch directory on small pictures made there.
class MakeCubemapRun : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    std::string face(int index) const { return path("face") + std::to_string(index) + ".bmp"; }

    harness::ProcessResult run(std::vector<std::string> args,
                               const harness::ProcessLimits& limits = {})
    {
        args.insert(args.begin(), MAKE_CUBEMAP_PATH);
        return harness::runProcess(args, limits);
    }

    // A picture of `width` x `height` pixels, as a BMP (which the tool reads like any other).
    std::string picture(const std::string& name, int width, int height)
    {
        Image::Bmp writer;
        const Bytes pixels(size_t(width) * height * 3, 90);
        EXPECT_TRUE(writer.save(path(name).c_str(), width, height, 3, pixels.data()));
        return path(name);
    }

    // A JPEG that is a header alone, claiming `width` x `height`: a lie that costs the decoder
    // width x height x 3 bytes before it finds the data missing.
    std::string lyingJpeg(const std::string& name, int width, int height)
    {
        const auto high = [](int value) { return static_cast<unsigned char>(value >> 8); };
        const auto low = [](int value) { return static_cast<unsigned char>(value); };
        // Start of image, then a baseline frame header: 8 bits, height, width, 3 components.
        const unsigned char header[] = {
            0xFF,        0xD8,        0xFF,       0xC0, 0, 17,   8, high(height),
            low(height), high(width), low(width), 3,    1, 0x11, 0, 2,
            0x11,        0,           3,          0x11, 0};
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(header), sizeof header);
        return path(name);
    }

    std::vector<Bytes> readFaces()
    {
        std::vector<Bytes> faces;
        for (int i = 0; i < 6; ++i) {
            faces.push_back(bmptest::readFile(face(i)));
        }
        return faces;
    }

    bmptest::ScratchDir dir;
};

TEST_F(MakeCubemapRun, BadNumbersExitWithStatus2AndWriteNothing)
{
    const std::string world = picture("world.bmp", 64, 32);
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string sizeRange = "option '--size' needs a whole number from 1 to 8192, not '";
    const std::string degrees = "option '--front-longitude' needs a number of degrees, not '";
    const Case cases[] = {
        {{"--size", "8x"}, sizeRange + "8x'"},
        {{"--size", "12abc"}, sizeRange + "12abc'"},
        {{"--size", "0"}, sizeRange + "0'"},
        {{"--size", "8193"}, sizeRange + "8193'"},
        {{"--size", ""}, sizeRange + "'"},
        {{"--front-longitude", "nan"}, degrees + "nan'"},
        {{"--front-longitude", "inf"}, degrees + "inf'"},
        {{"--front-longitude", "-inf"}, degrees + "-inf'"},
        {{"--front-longitude", "east"}, degrees + "east'"},
        {{"--front-longitude", "10deg"}, degrees + "10deg'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(world);
        args.push_back(path("face"));
        const harness::ProcessResult result = run(args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_FALSE(std::filesystem::exists(face(0)));
    }
    const harness::ProcessResult missing = run({world, "--size"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("option '--size' needs a value"), std::string::npos);
}

// Refused: too many pixels, from the header before decoding (the lying JPEG of 26000 x 26000
// took about 3 GB when it was decoded), and pictures that are no longitude-latitude map. Off
// by a pixel is taken.
TEST_F(MakeCubemapRun, RefusesPicturesTooLargeOrNotTwiceAsWideAsHigh)
{
    struct Case
    {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {lyingJpeg("square-lie.jpg", 26000, 26000),
         "the picture is 26000 x 26000 pixels, more than the 32768 x 16384 a longitude-latitude "
         "picture may have"},
        {lyingJpeg("wide-lie.jpg", 40000, 20000),
         "the picture is 40000 x 20000 pixels, more than the 32768 x 16384 a longitude-latitude "
         "picture may have"},
        {picture("square.bmp", 64, 64),
         "the picture is 64 x 64 pixels, not a longitude-latitude map twice as wide as high"},
        {picture("tall.bmp", 32, 64),
         "the picture is 32 x 64 pixels, not a longitude-latitude map twice as wide as high"},
        {picture("wide.bmp", 90, 30),
         "the picture is 90 x 30 pixels, not a longitude-latitude map twice as wide as high"},
    };
    for (const Case& c : cases) {
        const harness::ProcessResult result = run({"--size", "8", c.input, path("face")});
        SCOPED_TRACE(c.input);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find("Failed to read " + c.input + ": " + c.message),
                  std::string::npos)
            << result.out;
        EXPECT_FALSE(std::filesystem::exists(face(0)));
    }
    const harness::ProcessResult offByOne =
        run({"--size", "8", picture("near.bmp", 65, 32), path("face")});
    EXPECT_EQ(offByOne.status, 0) << offByOne.out;
}

// The picture's format comes from its bytes: a PNG named .jpg is read, with one line saying so;
// another format is refused by name, and an empty picture (a BMP may be 0 pixels wide) is
// refused before the projection, which would read outside it.
TEST_F(MakeCubemapRun, ThePictureIsToldByItsBytes)
{
    const Bytes rgb(64 * 32 * 3, 90);
    std::string error;
    ASSERT_TRUE(writePngFile(path("world.jpg"), 64, 32, 3, rgb.data(), error)) << error;
    const harness::ProcessResult misnamed = run({"--size", "8", path("world.jpg"), path("face")});
    EXPECT_EQ(misnamed.status, 0) << misnamed.out;
    const std::string note = path("world.jpg") + " is a PNG file despite its name; read as PNG\n";
    EXPECT_EQ(misnamed.out.find(note), 0u) << misnamed.out;
    EXPECT_EQ(misnamed.out.find(note, 1), std::string::npos) << "said once";

    bmptest::BmpHeader empty;
    empty.width = 0;
    empty.height = 4;
    empty.bitCount = 24;
    bmptest::writeFile(path("empty.bmp"), bmptest::makeBmp(empty, {}));
    const std::string gif = "GIF89a\x40\x00\x20\x00";
    bmptest::writeFile(path("world.png"), Bytes(gif.begin(), gif.end()));
    const struct
    {
        std::string input, message;
    } refused[] = {
        {path("empty.bmp"), "the picture is 0 x 4 pixels, empty"},
        {path("world.png"),
         path("world.png") + " is a GIF image; pictures must be PNG, JPEG or BMP"},
    };
    for (const auto& c : refused) {
        const harness::ProcessResult result = run({"--size", "8", c.input, path("refused")});
        EXPECT_EQ(result.status, 1) << c.input;
        EXPECT_NE(result.out.find("Failed to read " + c.input + ": " + c.message),
                  std::string::npos)
            << result.out;
    }
    EXPECT_FALSE(std::filesystem::exists(path("refused0.bmp")));
}

// A write that fails part-way through the set, by a face that cannot be replaced (a link to
// /dev/full) or by a file size limit (as on a full disk), leaves all six old faces as they were.
TEST_F(MakeCubemapRun, AFailedWriteLeavesTheOldFacesWhole)
{
    const std::string world = picture("world.bmp", 64, 32);
    ASSERT_EQ(run({"--size", "16", world, path("face")}).status, 0);
    const std::vector<Bytes> oldFaces = readFaces();

    // Face 3 links to /dev/full: faces 0 to 2 must not be replaced before it fails.
    const std::string linked = face(3);
    const std::string saved = path("saved3.bmp");
    std::filesystem::rename(linked, saved);
    std::filesystem::create_symlink("/dev/full", linked);
    const harness::ProcessResult full = run({"--size", "32", world, path("face")});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.out.find("No face was replaced."), std::string::npos) << full.out;
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    std::filesystem::remove(linked);
    std::filesystem::rename(saved, linked);
    EXPECT_EQ(readFaces(), oldFaces);

    // Each 32 x 32 face is 3126 bytes: over the limit, while the old 16 x 16 faces are not.
    harness::ProcessLimits limits;
    limits.maxFileSize = 2000;
    const harness::ProcessResult limited = run({"--size", "32", world, path("face")}, limits);
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.out.find("Failed to write " + face(0) + ": File too large"),
              std::string::npos)
        << limited.out;
    EXPECT_EQ(readFaces(), oldFaces);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 7u) << "the six faces and the picture, no temporary files";
}

// The tool on the real NASA picture: the faces must put known places where GL looks them up.
TEST(MakeCubemapTool, EarthFacesPutPlacesWhereTheLookupFindsThem)
{
    bmptest::ScratchDir dir;
    const std::string prefix = dir.file("earth_cubemap");
    const std::string command = std::string(MAKE_CUBEMAP_PATH) + " --size 64 " + EARTH_IMAGE + " " +
                                prefix + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Image::Bmp faces[6];
    for (int face = 0; face < 6; ++face) {
        const std::string name = prefix + std::to_string(face) + ".bmp";
        ASSERT_TRUE(faces[face].read(name.c_str())) << name << ": " << faces[face].getError();
        ASSERT_EQ(faces[face].getWidth(), 64);
        ASSERT_EQ(faces[face].getHeight(), 64);
        ASSERT_EQ(faces[face].getBitCount(), 24);
    }
    // The texel a lookup towards (lon, lat) reads, with the default front longitude 0.
    auto lookUp = [&](double lon, double lat) {
        const double l = lon * M_PI / 180, p = lat * M_PI / 180;
        const glcubemap::Lookup hit = glcubemap::lookup(
            cubemap::Direction{std::cos(p) * std::sin(l), std::sin(p), std::cos(p) * std::cos(l)});
        const int x = std::min(63, int(hit.s * 64)), y = std::min(63, int(hit.t * 64));
        const unsigned char* rgb = faces[hit.face].getDataRGB() + 3 * (y * 64 + x);
        return std::vector<int>{rgb[0], rgb[1], rgb[2]};
    };
    auto isSea = [](std::vector<int> c) { return c[2] > c[0] + 20; };
    auto isDesert = [](std::vector<int> c) { return c[0] > c[2] + 40; };
    auto isIce = [](std::vector<int> c) { return c[0] > 180 && c[1] > 180 && c[2] > 180; };

    EXPECT_TRUE(isDesert(lookUp(15, 23)));   // Sahara, east of the front meridian
    EXPECT_TRUE(isSea(lookUp(-25, 0)));      // Atlantic, west of it (a mirror swaps the two)
    EXPECT_TRUE(isDesert(lookUp(135, -25))); // central Australia, on the +X/-Z side
    EXPECT_TRUE(isSea(lookUp(-150, 10)));    // Pacific, on -Z
    EXPECT_TRUE(isSea(lookUp(75, -10)));     // Indian Ocean, on +X
    EXPECT_TRUE(isIce(lookUp(40, -85)));     // Antarctica, on -Y
    EXPECT_FALSE(isSea(lookUp(2, 46)));      // France
}

} // namespace
