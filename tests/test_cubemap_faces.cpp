// Tests of the cube-map maker's projection: GL's face orientation, the geographic frame (north
// up, east to the right seen from outside) and the picture sampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"
#include "CubemapFaces.h"

namespace {

// GL's cube-map face selection, written out independently: which face and (s, t) a lookup
// direction lands on.
struct FaceHit
{
    int face;
    double s, t;
};

FaceHit glLookup(const cubemap::Direction& r)
{
    const double ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z);
    int face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = r.x > 0 ? 0 : 1;
        sc = r.x > 0 ? -r.z : r.z;
        tc = -r.y;
        ma = ax;
    } else if (ay >= az) {
        face = r.y > 0 ? 2 : 3;
        sc = r.x;
        tc = r.y > 0 ? r.z : -r.z;
        ma = ay;
    } else {
        face = r.z > 0 ? 4 : 5;
        sc = r.z > 0 ? r.x : -r.x;
        tc = -r.y;
        ma = az;
    }
    return {face, (sc / ma + 1) / 2, (tc / ma + 1) / 2};
}

TEST(CubemapFaces, EveryTexelDirectionLooksUpThatTexel)
{
    for (int face = 0; face < 6; ++face) {
        for (double s : {0.1, 0.5, 0.8}) {
            for (double t : {0.2, 0.5, 0.9}) {
                const FaceHit hit = glLookup(cubemap::faceDirection(face, s, t));
                EXPECT_EQ(hit.face, face) << s << " " << t;
                EXPECT_NEAR(hit.s, s, 1e-12) << "face " << face;
                EXPECT_NEAR(hit.t, t, 1e-12) << "face " << face;
            }
        }
    }
}

TEST(CubemapFaces, NorthIsUpAndEastIsRightSeenFromOutside)
{
    const double front = 20;
    struct Case
    {
        cubemap::Direction d;
        double lon, lat;
    };
    for (const Case& c : std::vector<Case>{
             {{0, 0, 1}, front, 0},        // +Z faces the viewer at the start
             {{1, 0, 0}, front + 90, 0},   // to the viewer's right: east
             {{-1, 0, 0}, front - 90, 0},  // to the left: west
             {{0, 0, -1}, front - 180, 0}, // the far side
             {{0, 1, 0}, front, 90},       // north pole up
             {{0, -1, 1}, front, -45},
         }) {
        const cubemap::LonLat at = cubemap::toLonLat(c.d, front);
        EXPECT_NEAR(at.lon, c.lon, 1e-9) << c.d.x << " " << c.d.y << " " << c.d.z;
        EXPECT_NEAR(at.lat, c.lat, 1e-9) << c.d.x << " " << c.d.y << " " << c.d.z;
    }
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
    const cubemap::Picture picture{8, 4, rgb.data()};
    const int size = 8;
    const std::vector<unsigned char> face = cubemap::makeFace(picture, 4, size, 0);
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
    const unsigned char rgb[] = {0, 0, 0, 100, 100, 100}; // 2 x 1: west black, east grey
    const cubemap::Picture picture{2, 1, rgb};
    unsigned char out[3];
    cubemap::samplePicture(picture, {180, 0}, out); // halfway between the east and west edges
    EXPECT_EQ(out[0], 50);
    cubemap::samplePicture(picture, {90, 0}, out); // the grey pixel's centre
    EXPECT_EQ(out[0], 100);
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
        const FaceHit hit =
            glLookup({std::cos(p) * std::sin(l), std::sin(p), std::cos(p) * std::cos(l)});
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
