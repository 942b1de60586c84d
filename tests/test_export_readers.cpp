// Exported files checked by readers that share no code with the writers: the glTF validator
// must find no error or warning in a .glb, and the asset importer's "info" command must read
// both formats with the vertex and face counts that the mesh formulas give.
#include <gtest/gtest.h>

#include "RunProcess.h"
#include "ViewerHarness.h"

#include <fstream>
#include <sstream>

namespace {

struct ReaderCase
{
    const char* name;
    std::vector<std::string> args; // for the tool, before the output file
    const char* extension;
    unsigned int meshes, vertices, faces;
    const char* primitiveTypes;
    bool textured = false; // with --faces: six faces written for the case
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name << c.extension;
}

// Counts from the formulas: smooth 6 (s + 1)^2 vertices, flat 24 s^2; 12 s^2 triangles;
// 12 s^2 grid segments. The importer keeps each OBJ group (cube face) as its own mesh, and
// with --lines also makes one mesh of lines per face.
const ReaderCase OBJ_CASES[] = {
    {"SmoothS1", {"-s", "1"}, ".obj", 6, 24, 12, "triangles"},
    {"FlatS5", {"-s", "5", "--flat", "-r", "3"}, ".obj", 6, 600, 300, "triangles"},
    {"SmoothS5WithLines", {"-s", "5", "--lines"}, ".obj", 12, 0, 300 + 300, "linestriangles"},
    {"FlatS5EqualArea",
     {"-s", "5", "--flat", "--projection", "equal-area"},
     ".obj",
     6,
     600,
     300,
     "triangles"},
};
const ReaderCase GLB_CASES[] = {
    {"SmoothS40", {"-s", "40"}, ".glb", 1, 10086, 19200, "triangles"},
    {"FlatS6PerFace",
     {"-s", "6", "--flat", "--per-face", "-r", "0.25"},
     ".glb",
     6,
     864,
     432,
     "triangles"},
    {"SmoothS1PerFace", {"-s", "1", "--per-face"}, ".glb", 6, 24, 12, "triangles"},
};

// Textured: one primitive, material and texture per face whatever the shading and size.
const ReaderCase TEXTURED_CASES[] = {
    {"TexturedSmoothS1", {"-s", "1"}, ".glb", 6, 24, 12, "triangles", true},
    {"TexturedFlatS1", {"-s", "1", "--flat"}, ".glb", 6, 24, 12, "triangles", true},
    {"TexturedSmoothS8", {"-s", "8"}, ".glb", 6, 486, 768, "triangles", true},
    {"TexturedSmoothS8Quadratic",
     {"-s", "8", "--projection", "quadratic"},
     ".glb",
     6,
     486,
     768,
     "triangles",
     true},
    {"TexturedFlatS8", {"-s", "8", "--flat"}, ".glb", 6, 1536, 768, "triangles", true},
    {"TexturedSmoothS40", {"-s", "40"}, ".glb", 6, 10086, 19200, "triangles", true},
    {"TexturedFlatS40Unlit",
     {"-s", "40", "--flat", "--unlit"},
     ".glb",
     6,
     38400,
     19200,
     "triangles",
     true},
};

// Six 16 x 16 faces of different colours, named as the viewer's default set.
void writeFaces(const std::string& dir)
{
    for (int face = 0; face < 6; ++face) {
        harness::Image image{16, 16, std::vector<uint8_t>(16 * 16 * 3)};
        for (size_t i = 0; i < image.rgb.size(); ++i) {
            image.rgb[i] = uint8_t(i % 3 == size_t(face % 3) ? 200 : 40 * face);
        }
        image.saveBmp(dir + "/earth_cubemap" + std::to_string(face) + ".bmp");
    }
}

class ExportedFile : public ::testing::TestWithParam<ReaderCase>
{
protected:
    harness::TempDir dir;

    std::string exportMesh(const ReaderCase& c)
    {
        std::string file = dir.path() + "/mesh" + c.extension;
        std::vector<std::string> args = {EXPORT_TOOL_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.textured) {
            writeFaces(dir.path());
            args.insert(args.end(), {"--faces", dir.path()});
        }
        args.push_back(file);
        harness::ProcessResult result = harness::runProcess(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return file;
    }
};

// The value after "Name:" on the report line that starts with it.
std::string field(const std::string& report, const std::string& name)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            std::istringstream rest(line.substr(name.size() + 1));
            std::string value;
            rest >> value;
            return value;
        }
    }
    return "(missing)";
}

// The quoted names listed under a heading of the importer's report ("Named Materials:",
// "Texture Refs:"), up to the next empty line, without repeats in a row.
std::vector<std::string> listed(const std::string& report, const std::string& heading)
{
    size_t start = report.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return {};
    }
    std::istringstream lines(report.substr(start + heading.size() + 2));
    std::string line;
    std::vector<std::string> names;
    while (std::getline(lines, line) && !line.empty()) {
        size_t open = line.find('\''), close = line.find('\'', open + 1);
        std::string name = line.substr(open + 1, close - open - 1);
        if (line.rfind("    '", 0) == 0 && (names.empty() || names.back() != name)) {
            names.push_back(name);
        }
    }
    return names;
}

TEST_P(ExportedFile, ImporterReadsTheExpectedCounts)
{
    const ReaderCase c = GetParam();
    ASSERT_STRNE(ASSIMP_PATH, "") << "the assimp command is missing: run scripts/install-deps.sh";
    std::string file = exportMesh(c);

    // Without post-processing the importer reports glTF vertices as stored. OBJ keeps one
    // vertex per face corner until identical corners are joined, which the default
    // post-processing does (within each mesh): that gives back the mesh's vertex count.
    bool raw = std::string(c.extension) == ".glb";
    std::vector<std::string> args = {ASSIMP_PATH, "info", file};
    if (raw) {
        args.push_back("-r");
    }
    harness::ProcessResult result = harness::runProcess(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(field(result.out, "Meshes"), std::to_string(c.meshes)) << result.out;
    EXPECT_EQ(field(result.out, "Faces"), std::to_string(c.faces)) << result.out;
    EXPECT_EQ(field(result.out, "Primitive Types"), c.primitiveTypes) << result.out;
    // Line meshes join their endpoints without normals, so their count says nothing useful.
    if (c.vertices) {
        EXPECT_EQ(field(result.out, "Vertices"), std::to_string(c.vertices)) << result.out;
    }
    if (c.textured) {
        EXPECT_EQ(field(result.out, "Textures (embed.)"), "6") << result.out;
        // The importer adds an unnamed default material of its own; every face's material refers
        // to an embedded texture ("*0" ...), as diffuse and as base colour.
        EXPECT_EQ(
            listed(result.out, "Named Materials:"),
            (std::vector<std::string>{"pos_x", "neg_x", "pos_y", "neg_y", "pos_z", "neg_z", ""}))
            << result.out;
        EXPECT_EQ(listed(result.out, "Texture Refs:"),
                  (std::vector<std::string>{"*0", "*1", "*2", "*3", "*4", "*5"}))
            << result.out;
    }
}

// The importer follows the OBJ's "mtllib" to the library beside it and each face group's
// material to that face's image file.
TEST(TexturedObjFile, ImporterFindsEachFaceMaterialAndItsImage)
{
    ASSERT_STRNE(ASSIMP_PATH, "") << "the assimp command is missing: run scripts/install-deps.sh";
    harness::TempDir dir;
    writeFaces(dir.path());
    std::string file = dir.path() + "/planet.obj";
    harness::ProcessResult exported =
        harness::runProcess({EXPORT_TOOL_PATH, "-s", "5", "--faces", dir.path(), file});
    ASSERT_EQ(exported.status, 0) << exported.err;

    harness::ProcessResult result = harness::runProcess({ASSIMP_PATH, "info", file});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(field(result.out, "Meshes"), "6") << result.out;
    std::vector<std::string> materials, images;
    for (const char* face : {"pos_x", "neg_x", "pos_y", "neg_y", "pos_z", "neg_z"}) {
        materials.push_back(face);
        images.push_back(std::string("planet_") + face + ".png");
    }
    EXPECT_EQ(listed(result.out, "Named Materials:"), materials) << result.out;
    EXPECT_EQ(listed(result.out, "Texture Refs:"), images) << result.out;
}

harness::ProcessResult validate(const std::string& file)
{
    return harness::runProcess({NODE_PATH, GLTF_VALIDATE_SCRIPT, file});
}

class ExportedGlb : public ExportedFile
{
};

TEST_P(ExportedGlb, GltfValidatorFindsNoErrorOrWarning)
{
    const ReaderCase c = GetParam();
    ASSERT_STRNE(NODE_PATH, "") << "node is missing: run scripts/install-deps.sh";
    harness::ProcessResult result = validate(exportMesh(c));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("errors: 0, warnings: 0,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("vertices: " + std::to_string(c.vertices) +
                              ", triangles: " + std::to_string(c.faces)),
              std::string::npos)
        << result.out;
}

std::string caseName(const ::testing::TestParamInfo<ReaderCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Obj, ExportedFile, ::testing::ValuesIn(OBJ_CASES), caseName);
INSTANTIATE_TEST_SUITE_P(Glb, ExportedFile, ::testing::ValuesIn(GLB_CASES), caseName);
INSTANTIATE_TEST_SUITE_P(Glb, ExportedGlb, ::testing::ValuesIn(GLB_CASES), caseName);
INSTANTIATE_TEST_SUITE_P(Textured, ExportedFile, ::testing::ValuesIn(TEXTURED_CASES), caseName);
INSTANTIATE_TEST_SUITE_P(Textured, ExportedGlb, ::testing::ValuesIn(TEXTURED_CASES), caseName);

// Shows that the validator run above can fail at all: one index pointing past the last vertex
// must be reported as an error.
TEST(GltfValidator, ReportsAnIndexOutOfRange)
{
    ASSERT_STRNE(NODE_PATH, "") << "node is missing: run scripts/install-deps.sh";
    harness::TempDir dir;
    std::string file = dir.path() + "/mesh.glb";
    ASSERT_EQ(harness::runProcess({EXPORT_TOOL_PATH, "-s", "1", file}).status, 0);
    {
        // s = 1 smooth: 24 vertices; the last 4 bytes of the file are the last index.
        std::fstream glb(file, std::ios::in | std::ios::out | std::ios::binary);
        glb.seekp(-4, std::ios::end);
        const char outOfRange[4] = {24, 0, 0, 0};
        glb.write(outOfRange, 4);
    }
    harness::ProcessResult result = validate(file);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("ACCESSOR_INDEX_OOB"), std::string::npos) << result.out;
}

// three.js's OBJLoader makes a group that holds both triangles and line elements into lines
// alone; with --lines each face must still come back as a mesh of its own, and its grid as
// lines beside it.
TEST(ObjLoader, ReadsEveryFaceOfAnObjWithGridLines)
{
    ASSERT_STRNE(NODE_PATH, "") << "node is missing: run scripts/install-deps.sh";
    harness::TempDir dir;
    const std::string file = dir.path() + "/mesh.obj";
    ASSERT_EQ(harness::runProcess({EXPORT_TOOL_PATH, "-s", "2", "--lines", file}).status, 0);
    harness::ProcessResult result = harness::runProcess({NODE_PATH, OBJ_READ_SCRIPT, file});
    ASSERT_EQ(result.status, 0) << result.err;

    // s = 2: each face has 2 s^2 = 8 triangles (24 corners) and 2 s^2 = 8 grid segments (16
    // line ends).
    std::string expected;
    for (const char* face : {"pos_x", "neg_x", "pos_y", "neg_y", "pos_z", "neg_z"}) {
        expected += "Mesh " + std::string(face) + " 24\n";
        expected += "LineSegments " + std::string(face) + "_lines 16\n";
    }
    EXPECT_EQ(result.out, expected);
}

} // namespace
