// Tests of the textured export on the CPU: the texture coordinates against GL's cube-map
// lookup, the embedded face images, and the OBJ material library.
#include <gtest/gtest.h>

#include "CubemapLookup.h"
#include "Cubesphere.h"
#include "ExportFiles.h"
#include "MeshExport.h"
#include "PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <tuple>

namespace {

using namespace exportfiles;
using glcubemap::Lookup;

struct Vec
{
    double x, y, z;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec vertex(const Cubesphere& sphere, unsigned int index)
{
    const float* p = sphere.getVertices() + 3 * size_t(index);
    return {p[0], p[1], p[2]};
}

// The face's centre direction: a nudge towards it makes the lookup pick that face for a point
// on its border.
Vec faceCentre(int face)
{
    const Vec centres[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    return centres[face];
}

Lookup lookupOnFace(int face, Vec d)
{
    Vec c = faceCentre(face);
    double nudge = 1e-7 * std::sqrt(dot(d, d));
    return glcubemap::lookup(Vec{d.x + nudge * c.x, d.y + nudge * c.y, d.z + nudge * c.z});
}

struct Hit
{
    bool found = false;
    unsigned int corners[3];
    double weights[3]; // barycentric
};

// The triangle of `face`'s own primitive that the ray from the centre along `d` meets
// (Moeller-Trumbore).
Hit hitOnFace(const Cubesphere& sphere, int face, Vec d)
{
    unsigned int indicesPerFace = sphere.getIndexCount() / 6;
    const unsigned int* indices = sphere.getIndices() + face * indicesPerFace;
    for (unsigned int i = 0; i < indicesPerFace; i += 3) {
        Vec a = vertex(sphere, indices[i]), b = vertex(sphere, indices[i + 1]),
            c = vertex(sphere, indices[i + 2]);
        Vec e1 = b - a, e2 = c - a, p = cross(d, e2);
        double det = dot(e1, p);
        if (std::fabs(det) < 1e-15) {
            continue;
        }
        Vec q = Vec{0, 0, 0} - a;
        double u = dot(q, p) / det, v = dot(d, cross(q, e1)) / det;
        if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9 || dot(e2, cross(q, e1)) / det <= 0) {
            continue;
        }
        return {true, {indices[i], indices[i + 1], indices[i + 2]}, {1 - u - v, u, v}};
    }
    return {};
}

struct Misses
{
    double largest = 0;      // texels between a reader's sample and the viewer's lookup
    double beyondLinear = 0; // the same, less what a linear UV over the triangle must miss
};

// Over many random directions: where a reader samples the exported mesh (the coordinates
// interpolated over the triangle the direction meets) against where the viewer's lookup
// lands, in texels of a `faceSize` face. A linear UV over a flat triangle cannot follow the
// lookup's projection exactly; what it must miss is measured with the lookup's own values at
// the triangle's corners.
Misses measureMisses(const Cubesphere& sphere, const std::vector<float>& texCoords, int faceSize)
{
    std::mt19937 random(12345);
    std::normal_distribution<double> normal;
    Misses misses;
    for (int n = 0; n < 3000; ++n) {
        Vec d{normal(random), normal(random), normal(random)};
        Lookup viewer = glcubemap::lookup(d);
        Hit hit = hitOnFace(sphere, viewer.face, d);
        EXPECT_TRUE(hit.found) << d.x << " " << d.y << " " << d.z;
        double reader[2] = {0, 0}, linear[2] = {0, 0};
        for (int k = 0; k < 3; ++k) {
            Lookup corner = lookupOnFace(viewer.face, vertex(sphere, hit.corners[k]));
            reader[0] += hit.weights[k] * texCoords[2 * hit.corners[k]];
            reader[1] += hit.weights[k] * texCoords[2 * hit.corners[k] + 1];
            linear[0] += hit.weights[k] * corner.s;
            linear[1] += hit.weights[k] * corner.t;
        }
        double miss = std::hypot(reader[0] - viewer.s, reader[1] - viewer.t) * faceSize;
        double unavoidable = std::hypot(linear[0] - viewer.s, linear[1] - viewer.t) * faceSize;
        misses.largest = std::max(misses.largest, miss);
        misses.beyondLinear = std::max(misses.beyondLinear, miss - unavoidable);
    }
    return misses;
}

class TexturedSampling : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

// Faces of 128 texels: the exported coordinates stay within a texel of the lookup beyond what
// any linear UV must miss; the mesh's own equi-angular coordinates miss by up to about 6
// texels and fail the same bound, except with one cell a face, where both are the corners.
TEST_P(TexturedSampling, ReaderSamplesWhereTheViewerLooksUp)
{
    auto [subdivision, smooth] = GetParam();
    Cubesphere sphere(1.0f, subdivision, smooth);
    Misses textured = measureMisses(sphere, cubemapTexCoords(sphere), 128);
    EXPECT_LT(textured.beyondLinear, 1.0) << "largest miss " << textured.largest;

    const float* own = sphere.getTexCoords();
    Misses equiAngular =
        measureMisses(sphere, std::vector<float>(own, own + 2 * sphere.getVertexCount()), 128);
    if (subdivision > 1) {
        EXPECT_GT(equiAngular.beyondLinear, 4.0) << "largest miss " << equiAngular.largest;
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, TexturedSampling,
                         ::testing::Combine(::testing::Values(1, 8, 40), ::testing::Bool()));

// Every vertex's coordinates lead back along GL's table to its own direction, on the face
// whose primitive holds it, including the vertices on the face's border (s or t 0 or 1),
// which would land on the neighbouring face if the lookup's face selection were used. Under
// every projection: the picture stays where the direction is, whatever the grid.
TEST(CubemapTexCoords, EachVertexMapsBackToItsDirectionOnItsOwnFace)
{
    for (Projection projection : PROJECTIONS) {
        for (bool smooth : {true, false}) {
            SCOPED_TRACE(projectionName(projection));
            Cubesphere sphere(2.0f, 3, smooth, projection);
            std::vector<float> texCoords = cubemapTexCoords(sphere);
            ASSERT_EQ(texCoords.size(), 2u * sphere.getVertexCount());
            unsigned int perFace = sphere.getVertexCount() / 6;
            int onBorder = 0;
            for (unsigned int v = 0; v < sphere.getVertexCount(); ++v) {
                float s = texCoords[2 * v], t = texCoords[2 * v + 1];
                ASSERT_GE(s, 0.0f);
                ASSERT_LE(s, 1.0f);
                ASSERT_GE(t, 0.0f);
                ASSERT_LE(t, 1.0f);
                Lookup back = lookupOnFace(int(v / perFace), vertex(sphere, v));
                EXPECT_EQ(back.face, int(v / perFace)) << v;
                EXPECT_NEAR(back.s, s, 1e-5) << v;
                EXPECT_NEAR(back.t, t, 1e-5) << v;
                onBorder += s == 0 || s == 1 || t == 0 || t == 1;
            }
            // s = 3: 12 of the 16 grid points of a face lie on its border; flat, the 9 cells have
            // 20 corners there
            EXPECT_EQ(onBorder, smooth ? 6 * 12 : 6 * 20) << smooth;
        }
    }
}

// ---- files ----

struct Image
{
    int width, height, channels;
    std::vector<unsigned char> pixels;
};

// Face f is (5 + f) pixels wide, so rows have odd lengths, and every byte differs from its
// neighbours and from the same place on the other faces; red, green and blue differ, so a
// swapped channel order shows.
std::vector<Image> distinctFaces(int channels)
{
    std::vector<Image> faces;
    for (int f = 0; f < 6; ++f) {
        int size = 5 + f;
        Image face{size, size, channels,
                   std::vector<unsigned char>(size_t(size) * size * channels)};
        for (size_t i = 0; i < face.pixels.size(); ++i) {
            face.pixels[i] = static_cast<unsigned char>(i * 7 + f * 40 + 3);
        }
        faces.push_back(face);
    }
    return faces;
}

FaceTextures encodeFaces(const std::vector<Image>& faces, bool unlit)
{
    FaceTextures textures;
    for (int f = 0; f < 6; ++f) {
        textures.png[f] =
            encodePng(faces[f].width, faces[f].height, faces[f].channels, faces[f].pixels.data());
    }
    textures.unlit = unlit;
    return textures;
}

TEST(EncodePng, DecodesToTheSamePixelsForEveryChannelCount)
{
    for (int channels = 1; channels <= 4; ++channels) {
        Image face = distinctFaces(channels)[2];
        DecodedImage back =
            decodePng(encodePng(face.width, face.height, channels, face.pixels.data()));
        EXPECT_EQ(back.width, face.width) << channels;
        EXPECT_EQ(back.height, face.height) << channels;
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.pixels, face.pixels) << channels;
    }
}

struct Glb
{
    std::string json, binary;
};

Glb splitGlb(const std::string& file)
{
    uint32_t jsonLength = readU32(file, 12);
    size_t binStart = 20 + jsonLength;
    return {file.substr(20, jsonLength), file.substr(binStart + 8, readU32(file, binStart))};
}

// Faces of each channel count come back exactly, in mesh order, each padded to a 4-byte
// boundary; the vertices carry the cube-map coordinates; unlit only when asked for.
TEST(TexturedGlb, EmbedsTheFacesAndCarriesTheCubemapCoordinates)
{
    for (int channels : {1, 3, 4}) {
        bool unlit = channels == 4;
        SCOPED_TRACE(std::to_string(channels) + " channels");
        std::vector<Image> faces = distinctFaces(channels);
        Cubesphere sphere(1.5f, 4, true);
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(writeTexturedGlb(out, sphere, encodeFaces(faces, unlit), error)) << error;
        ASSERT_EQ(readU32(out.str(), 8), out.str().size());
        Glb glb = splitGlb(out.str());

        std::vector<std::string> pngs = embeddedPngs(glb.binary);
        ASSERT_EQ(pngs.size(), 6u);
        size_t vertexBytes = sphere.getVertexCount() * 32u,
               indexBytes = sphere.getIndexCount() * 4u;
        EXPECT_EQ(glb.binary.find(pngs[0]), vertexBytes + indexBytes);
        for (int f = 0; f < 6; ++f) {
            DecodedImage back = decodePng(pngs[f]);
            EXPECT_EQ(back.width, faces[f].width) << f;
            EXPECT_EQ(back.pixels, faces[f].pixels) << f;
            EXPECT_EQ(glb.binary.find(pngs[f]) % 4, 0u) << f;
        }

        std::vector<float> texCoords = cubemapTexCoords(sphere);
        for (unsigned int v = 0; v < sphere.getVertexCount(); ++v) {
            ASSERT_EQ(readF32(glb.binary, 32 * v + 24), texCoords[2 * v]) << v;
            ASSERT_EQ(readF32(glb.binary, 32 * v + 28), texCoords[2 * v + 1]) << v;
            ASSERT_EQ(readF32(glb.binary, 32 * v), sphere.getVertices()[3 * v]) << v;
        }
        EXPECT_EQ(glb.json.find("\"KHR_materials_unlit\"") != std::string::npos, unlit);
        EXPECT_NE(glb.json.find("\"wrapS\":33071,\"wrapT\":33071"), std::string::npos);
        EXPECT_NE(glb.json.find("\"material\":5,"), std::string::npos);
    }
}

// ---- OBJ ----

struct ObjReading
{
    std::vector<std::string> libraries, groups, materials; // materials: the group's usemtl
    std::vector<float> texCoords;
};

ObjReading readObj(const std::string& text)
{
    ObjReading obj;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, value;
        words >> keyword >> value;
        if (keyword == "mtllib") {
            obj.libraries.push_back(value);
        } else if (keyword == "g") {
            obj.groups.push_back(value);
            obj.materials.emplace_back();
        } else if (keyword == "usemtl" && !obj.materials.empty()) {
            obj.materials.back() = value;
        } else if (keyword == "vt") {
            float t;
            words >> t;
            obj.texCoords.push_back(std::strtof(value.c_str(), nullptr));
            obj.texCoords.push_back(t);
        }
    }
    return obj;
}

TEST(TexturedObj, NamesItsLibraryAndOneMaterialPerFaceGroup)
{
    Cubesphere sphere(1.0f, 3, false);
    std::ostringstream out;
    writeTexturedObj(out, sphere, false, "earth.mtl");
    ObjReading obj = readObj(out.str());
    EXPECT_EQ(obj.libraries, std::vector<std::string>{"earth.mtl"});
    std::vector<std::string> names(FACE_NAMES, FACE_NAMES + 6);
    EXPECT_EQ(obj.groups, names);
    EXPECT_EQ(obj.materials, names);

    // OBJ counts v from the bottom of the image.
    std::vector<float> texCoords = cubemapTexCoords(sphere);
    ASSERT_EQ(obj.texCoords.size(), texCoords.size());
    for (size_t v = 0; v < texCoords.size(); v += 2) {
        EXPECT_EQ(obj.texCoords[v], texCoords[v]) << v;
        EXPECT_EQ(obj.texCoords[v + 1], 1.0f - texCoords[v + 1]) << v;
    }
}

TEST(TexturedObj, LibraryMapsEachMaterialToItsFaceImage)
{
    std::array<std::string, 6> files;
    for (int f = 0; f < 6; ++f) {
        files[f] = std::string("earth_") + FACE_NAMES[f] + ".png";
    }
    std::ostringstream out;
    writeMtl(out, files);
    std::istringstream in(out.str());
    std::string line, material;
    std::vector<std::pair<std::string, std::string>> maps;
    while (std::getline(in, line)) {
        if (line.rfind("newmtl ", 0) == 0) {
            material = line.substr(7);
        } else if (line.rfind("map_Kd ", 0) == 0) {
            maps.emplace_back(material, line.substr(7));
        }
    }
    ASSERT_EQ(maps.size(), 6u);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(maps[f].first, FACE_NAMES[f]);
        EXPECT_EQ(maps[f].second, files[f]);
    }
}

} // namespace
