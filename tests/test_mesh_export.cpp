// Tests of the mesh export: the OBJ and GLB writers read back against the mesh, the command
// line, and the tool's behaviour when it cannot write.
#include <gtest/gtest.h>

#include "AtomicFile.h"
#include "Cubesphere.h"
#include "ExportFiles.h"
#include "ExportOptions.h"
#include "FileContents.h"
#include "MeshExport.h"
#include "RunProcess.h"
#include "ViewerHarness.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using exportfiles::embeddedPngs;
using exportfiles::readF32;
using exportfiles::readU32;
using testfiles::filesIn;
using testfiles::readFile;

namespace {

// ---- reading the files back ----

struct ObjGroup
{
    // Text after "g"; a bare "g" gives an empty name.
    std::string name;
    std::vector<unsigned int> triangles; // zero-based, three per triangle
    std::vector<unsigned int> lines;     // zero-based, two per segment
};

// The arrays are flat and in file order, so they compare directly with the mesh's own arrays. An
// empty problem means every line was accepted, and the tests assert that before they look at the
// rest.
struct ObjFile
{
    std::vector<float> positions, normals, texCoords;
    std::vector<ObjGroup> groups;
    std::string problem; // first thing that does not read as expected
};

// Reads "a/b/c" and insists on one index for all three, as the writer promises.
unsigned int readCorner(const std::string& corner, ObjFile& obj)
{
    // OBJ counts from one, so "5/5/5" gives 4 and an index of 0 is refused. A bad corner still
    // returns a value, which for 0 wraps to the largest unsigned number; it does no harm because
    // problem is set and fails the test.
    unsigned int a = 0, b = 0, c = 0;
    if (std::sscanf(corner.c_str(), "%u/%u/%u", &a, &b, &c) != 3 || a != b || b != c || a == 0) {
        obj.problem = "bad face corner '" + corner + "'";
    }
    return a - 1;
}

// Goes line by line: the first word picks the destination and the remaining words are its values.
// Keywords not handled here, such as comments and material lines, are skipped without complaint.
// Reading stops after the line that set problem.
ObjFile readObj(const std::string& text)
{
    ObjFile obj;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && obj.problem.empty()) {
        std::istringstream words(line);
        std::string keyword, word;
        words >> keyword;
        std::vector<std::string> rest;
        while (words >> word) {
            rest.push_back(word);
        }
        // Null for every keyword that does not carry floats, which sends the line on to the
        // branches below.
        std::vector<float>* floats = keyword == "v"    ? &obj.positions
                                     : keyword == "vn" ? &obj.normals
                                     : keyword == "vt" ? &obj.texCoords
                                                       : nullptr;
        if (floats) {
            for (const std::string& w : rest) {
                // strtof rounds straight to float. Going through double first could round twice
                // and spoil the bit-exact comparison.
                floats->push_back(std::strtof(w.c_str(), nullptr));
            }
        } else if (keyword == "g") {
            // Starts a group; the elements that follow go to back(), the latest one.
            obj.groups.push_back({rest.empty() ? "" : rest[0], {}, {}});
        } else if ((keyword == "f" || keyword == "l") && obj.groups.empty()) {
            // Tested before the two element branches, because back() on an empty vector is
            // undefined.
            obj.problem = "element outside a group";
        } else if (keyword == "f") {
            for (const std::string& w : rest) {
                obj.groups.back().triangles.push_back(readCorner(w, obj));
            }
        } else if (keyword == "l") {
            for (const std::string& w : rest) {
                // Segment ends are plain one-based indices without slashes. Text that is not a
                // number makes stoul throw, which GoogleTest reports as a failure.
                obj.groups.back().lines.push_back(unsigned(std::stoul(w)) - 1);
            }
        }
    }
    return obj;
}

// Copies count floats into a vector so that a whole array can be compared in one expectation. Both
// first and count are in floats, not vertices: the positions of v vertices need 3 * v.
std::vector<float> part(const float* data, unsigned int first, unsigned int count)
{
    return std::vector<float>(data + first, data + first + count);
}

// ---- OBJ ----

struct MeshCase
{
    int subdivision;
    bool smooth;
    bool gridLines;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case, for
// example "subdivision 3 smooth with lines". Without it the parameter would be shown as raw bytes.
void PrintTo(const MeshCase& c, std::ostream* os)
{
    *os << "subdivision " << c.subdivision << (c.smooth ? " smooth" : " flat")
        << (c.gridLines ? " with lines" : "");
}

// Carries no state of its own; it exists to bind the tests to the MeshCase parameter.
class ObjExport : public ::testing::TestWithParam<MeshCase>
{
};

// Every array comes back exactly (shortest round-trip text loses no bit), each face's
// triangles and lines land in that face's group, and t is turned into OBJ's v = 1 - t.
TEST_P(ObjExport, ReadsBackAsTheMesh)
{
    const MeshCase c = GetParam();
    // A radius that is not a power of two, so that scaled positions have long mantissas.
    Cubesphere sphere(1.7f, c.subdivision, c.smooth);
    std::ostringstream out;
    writeObj(out, sphere, c.gridLines);
    ObjFile obj = readObj(out.str());
    // Fatal, because after a parse problem the arrays are incomplete and the comparisons below
    // would only add noise.
    ASSERT_EQ(obj.problem, "");

    unsigned int v = sphere.getVertexCount();
    EXPECT_EQ(obj.positions, part(sphere.getVertices(), 0, 3 * v));
    EXPECT_EQ(obj.normals, part(sphere.getNormals(), 0, 3 * v));
    // Fatal, since the loop indexes texCoords up to 2 * v - 1.
    ASSERT_EQ(obj.texCoords.size(), 2u * v);
    for (unsigned int k = 0; k < v; ++k) {
        EXPECT_EQ(obj.texCoords[2 * k], sphere.getTexCoords()[2 * k]);
        // Exact equality is intended: the text must parse to the very float that 1 - t gives here.
        EXPECT_EQ(obj.texCoords[2 * k + 1], 1.0f - sphere.getTexCoords()[2 * k + 1]);
    }

    // With lines, each face group is followed by a group of that face's lines alone: a group
    // holding both is read by some importers as lines only, losing the face.
    const size_t groupsPerFace = c.gridLines ? 2 : 1;
    // Fatal, since the loop indexes the groups by face. With lines there are 12 groups, and face 2
    // has its triangles in group 4 and its lines in group 5.
    ASSERT_EQ(obj.groups.size(), 6 * groupsPerFace);
    // The mesh keeps the six faces one after another with equally many indices each. At
    // subdivision 4 there are 192 triangles, so 576 indices and 96 per face, and face 2 starts at
    // index 192.
    unsigned int indicesPerFace = sphere.getIndexCount() / 6;
    unsigned int linesPerFace = sphere.getLineIndexCount() / 6;
    for (int face = 0; face < 6; ++face) {
        const ObjGroup& group = obj.groups[face * groupsPerFace];
        EXPECT_EQ(group.name, FACE_NAMES[face]);
        const unsigned int* indices = sphere.getIndices() + face * indicesPerFace;
        // Compared without rebasing: OBJ indices count over the whole file, so they match the
        // mesh's own once the one-based offset is gone. The per-face GLB layout differs in this.
        EXPECT_EQ(group.triangles, std::vector<unsigned int>(indices, indices + indicesPerFace));
        EXPECT_TRUE(group.lines.empty()) << group.name;
        if (c.gridLines) {
            const ObjGroup& lineGroup = obj.groups[face * groupsPerFace + 1];
            EXPECT_EQ(lineGroup.name, std::string(FACE_NAMES[face]) + "_lines");
            EXPECT_TRUE(lineGroup.triangles.empty()) << lineGroup.name;
            const unsigned int* lines = sphere.getLineIndices() + face * linesPerFace;
            EXPECT_EQ(lineGroup.lines, std::vector<unsigned int>(lines, lines + linesPerFace));
        }
    }
}

// The four cases cover each pairing of smooth or flat with lines or no lines once, each at a
// different subdivision.
INSTANTIATE_TEST_SUITE_P(Meshes, ObjExport,
                         ::testing::Values(MeshCase{1, true, false}, MeshCase{3, true, true},
                                           MeshCase{2, false, true}, MeshCase{4, false, false}));

// ---- GLB ----

struct Glb
{
    // The chunk contents without their headers; json still has its padding. If problem is set,
    // chunks that were not reached stay empty.
    std::string json, binary, problem;
};

// Checks the container as the format defines it and splits it into its two chunks.
Glb readGlb(const std::string& file)
{
    Glb glb;
    // 28 bytes is the least a two-chunk file can have: a 12-byte header and two 8-byte chunk
    // headers. The size test comes first so that the reads after it stay inside the string.
    if (file.size() < 28 || file.compare(0, 4, "glTF") != 0 || readU32(file, 4) != 2 ||
        readU32(file, 8) != file.size()) {
        glb.problem = "bad header";
        return glb;
    }
    uint32_t jsonLength = readU32(file, 12);
    // A chunk starts with its length and then its type, so the JSON text begins at byte 20. The
    // added 8 leaves room for the header of the binary chunk, which is read next.
    if (readU32(file, 16) != 0x4E4F534A || jsonLength % 4 != 0 ||
        20 + jsonLength + 8 > file.size()) {
        glb.problem = "bad JSON chunk";
        return glb;
    }
    glb.json = file.substr(20, jsonLength);
    size_t binStart = 20 + jsonLength;
    uint32_t binLength = readU32(file, binStart);
    // The end must equal the file size, not merely fit in it, so trailing bytes or a third chunk
    // are refused as well.
    if (readU32(file, binStart + 4) != 0x004E4942 || binLength % 4 != 0 ||
        binStart + 8 + binLength != file.size()) {
        glb.problem = "bad BIN chunk";
        return glb;
    }
    glb.binary = file.substr(binStart + 8, binLength);
    return glb;
}

// The parameter chooses the layout: true for one primitive per face, false for a single primitive.
class GlbExport : public ::testing::TestWithParam<bool>
{
};

// The binary chunk holds the interleaved vertices bit for bit, then the indices; with one
// primitive per face, each face's indices count from that face's first vertex.
TEST_P(GlbExport, ChunksHoldTheMeshData)
{
    const bool perFace = GetParam();
    // Flat at subdivision 3 gives 216 vertices, four for each of the 54 cells, and 324 indices.
    Cubesphere sphere(2.5f, 3, false);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(writeGlb(out, sphere, perFace, error)) << error;
    Glb glb = readGlb(out.str());
    ASSERT_EQ(glb.problem, "");

    // JSON pads with spaces (a reader parses the chunk as text); the last real byte is '}'.
    size_t end = glb.json.find_last_not_of(' ');
    // Locates the end of the JSON text proper; what follows it is padding, which needs at most
    // three bytes to reach a multiple of four.
    EXPECT_EQ(glb.json[end], '}');
    EXPECT_LT(glb.json.size() - end - 1, 4u);

    unsigned int vertices = sphere.getVertexCount(), indices = sphere.getIndexCount();
    // A vertex is 8 floats or 32 bytes and an index is 4 bytes, so this mesh needs 216 * 32 + 324
    // * 4 = 8208 bytes. Fatal, because the loops below read at offsets computed from these counts.
    ASSERT_EQ(glb.binary.size(), vertices * 32u + indices * 4u);
    for (unsigned int i = 0; i < vertices * 8; ++i) {
        // Fatal inside the loop so that a wrong layout reports its first bad float instead of well
        // over a thousand.
        ASSERT_EQ(readF32(glb.binary, 4 * i), sphere.getInterleavedVertices()[i]) << i;
    }
    unsigned int verticesPerPart = perFace ? vertices / 6 : vertices;
    unsigned int indicesPerPart = perFace ? indices / 6 : indices;
    for (unsigned int i = 0; i < indices; ++i) {
        // The division is meant to truncate: it yields the part number. Per face there are 54
        // indices and 36 vertices in a part, so i = 60 lies in part 1 and its base is 36. With a
        // single primitive the base is always 0.
        unsigned int base = i / indicesPerPart * verticesPerPart;
        uint32_t written = readU32(glb.binary, vertices * 32u + 4 * i);
        // An index below its base would wrap to a huge unsigned value and fail here. The check
        // after it makes sure that no triangle reaches into another face's vertices.
        ASSERT_EQ(written, sphere.getIndices()[i] - base) << i;
        ASSERT_LT(written, verticesPerPart) << i;
    }
    // The number is a glTF accessor index. 2 is the third accessor, and 22 = 5 * 4 + 2 fits a
    // sixth primitive with four accessors to each. The closing brace matters: without it the
    // search for 2 would also match 22.
    EXPECT_NE(glb.json.find(perFace ? "\"TEXCOORD_0\":22}" : "\"TEXCOORD_0\":2}"),
              std::string::npos)
        << glb.json;
}

// Supplies the last part of the test name, so a failure reads "/PerFace" instead of "/1".
// GoogleTest requires these names to be unique and made of letters, digits and underscores.
std::string layoutName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "PerFace" : "Single";
}

INSTANTIATE_TEST_SUITE_P(Layouts, GlbExport, ::testing::Values(false, true), layoutName);

// ---- untextured output pinned ----

uint64_t fnv1a(const std::string& bytes)
{
    // The 64-bit FNV-1a hash: xor the byte in first, then multiply, relying on unsigned arithmetic
    // wrapping at 64 bits. The bytes are taken as unsigned char because a signed char above 127
    // would be sign-extended and change the result.
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char b : bytes) {
        hash = (hash ^ b) * 0x100000001b3u;
    }
    return hash;
}

// One file to regenerate, with its expected size and hash. perFace is read for GLB cases only.
struct PinnedExport
{
    bool glb;
    int subdivision;
    float radius;
    bool smooth, perFace;
    size_t size;
    uint64_t hash;
};

// Files without face images must stay byte for byte what earlier versions wrote, so that
// users' pipelines and diffs see no change. The hashes were taken from those versions.
TEST(UntexturedExport, IsByteIdenticalToEarlierVersions)
{
    // Any change to the untextured output, even one in number formatting or JSON spacing, shows up
    // here. Grid lines are left out, so their text is not pinned by these values.
    const PinnedExport cases[] = {
        {false, 1, 1.0f, true, false, 2432, 0xed087919dc7a4aa2u},
        {false, 4, 1.7f, false, false, 36271, 0xd58b486699e4d210u},
        {false, 40, 1.0f, true, false, 1748310, 0x019a8672b6f35cb9u},
        {true, 40, 1.0f, true, false, 554048, 0x4b0f77888887e68au},
        {true, 7, 2.5f, false, true, 48992, 0xfca265376f839558u},
        {true, 1, 1.0f, true, false, 1888, 0xc50b88c644bb0082u},
    };
    for (const PinnedExport& c : cases) {
        Cubesphere sphere(c.radius, c.subdivision, c.smooth);
        std::ostringstream out;
        std::string error;
        if (c.glb) {
            ASSERT_TRUE(writeGlb(out, sphere, c.perFace, error)) << error;
        } else {
            writeObj(out, sphere, false);
        }
        SCOPED_TRACE((c.glb ? "GLB s=" : "OBJ s=") + std::to_string(c.subdivision));
        // Redundant beside the hash, but it tells whether the length changed or only the contents.
        EXPECT_EQ(out.str().size(), c.size);
        EXPECT_EQ(fnv1a(out.str()), c.hash);
    }
}

// ---- command line ----

struct ValidArgs
{
    // The arguments and the complete result expected of them, including the fields that the
    // arguments do not mention.
    std::vector<std::string> args;
    ExportFormat format;
    int subdivision;
    float radius;
    bool smooth, gridLines, perFace;
};

TEST(ExportOptions, AcceptsEachOptionSpelling)
{
    // The first case shows the defaults: subdivision 40, radius 1, smooth, no lines, one
    // primitive. The second shows that the extension's case does not matter, the third that 500 is
    // still accepted and that options may follow the output name.
    const std::vector<ValidArgs> cases = {
        {{"out.obj"}, ExportFormat::Obj, 40, 1.0f, true, false, false},
        {{"-s", "7", "-r", "2.5", "--flat", "x.GLB"},
         ExportFormat::Glb,
         7,
         2.5f,
         false,
         false,
         false},
        {{"--subdivision=500", "--radius=0.5", "--format=glb", "mesh.bin", "--per-face"},
         ExportFormat::Glb,
         500,
         0.5f,
         true,
         false,
         true},
        {{"--format", "obj", "--lines", "-s", "1", "m"},
         ExportFormat::Obj,
         1,
         1.0f,
         true,
         true,
         false},
        // The last of two contradicting choices wins, as is usual for command lines.
        {{"--flat", "--smooth", "a.obj"}, ExportFormat::Obj, 40, 1.0f, true, false, false},
        // An explicit format overrides the name.
        {{"-f", "obj", "a.glb"}, ExportFormat::Obj, 40, 1.0f, true, false, false},
    };
    for (const ValidArgs& c : cases) {
        ParsedOptions parsed = parseExportOptions(c.args);
        SCOPED_TRACE(c.args.front() + " ...");
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(parsed.options.subdivision, c.subdivision);
        // Exact comparison works because 1, 2.5 and 0.5 have exact binary representations.
        EXPECT_EQ(parsed.options.radius, c.radius);
        EXPECT_EQ(parsed.options.smooth, c.smooth);
        EXPECT_EQ(parsed.options.gridLines, c.gridLines);
        EXPECT_EQ(parsed.options.primitivePerFace, c.perFace);
        // The output is the last argument in every case but the one that ends in an option.
        EXPECT_EQ(parsed.options.outputPath,
                  c.args.back() == "--per-face" ? "mesh.bin" : c.args.back());
        EXPECT_FALSE(parsed.options.help);
    }
}

TEST(ExportOptions, FacesAndUnlitTexture)
{
    ParsedOptions plain = parseExportOptions({"a.glb"});
    EXPECT_EQ(plain.options.facesPath, "");
    EXPECT_FALSE(plain.options.unlit);

    // --unlit is legal only together with --faces and GLB output; the rejection cases further down
    // cover the other combinations. The prefix must come back as typed, trailing underscore
    // included.
    ParsedOptions textured =
        parseExportOptions({"--faces", "faces/earth_", "--unlit", "--per-face", "a.glb"});
    ASSERT_EQ(textured.error, "");
    EXPECT_EQ(textured.options.facesPath, "faces/earth_");
    EXPECT_TRUE(textured.options.unlit);

    ParsedOptions obj = parseExportOptions({"--faces=dir", "--lines", "a.obj"});
    ASSERT_EQ(obj.error, "");
    EXPECT_EQ(obj.options.facesPath, "dir");
    EXPECT_FALSE(obj.options.unlit);
}

TEST(ExportOptions, ProjectionByName)
{
    EXPECT_EQ(parseExportOptions({"a.obj"}).options.projection, Projection::Equiangular);
    // Runs over PROJECTIONS, so a projection added there is covered without touching this test,
    // provided that its name parses back to the same value.
    for (Projection projection : PROJECTIONS) {
        const std::string name = projectionName(projection);
        ParsedOptions spaced = parseExportOptions({"--projection", name, "a.obj"});
        ParsedOptions joined = parseExportOptions({"a.glb", "--projection=" + name});
        ASSERT_EQ(spaced.error, "") << name;
        ASSERT_EQ(joined.error, "") << name;
        EXPECT_EQ(spaced.options.projection, projection);
        EXPECT_EQ(joined.options.projection, projection);
    }
}

// Companions take OUTPUT's name without its extension, in OUTPUT's directory; a dot in a
// directory name is not an extension. Spaces and '#' would cut the names in "mtllib" and
// "map_Kd" lines, so the companions' names have '_' there (the directory keeps its own).
TEST(ExportOptions, CompanionFilesAreNamedAfterTheOutput)
{
    // In the last case both '#' and the tab turn into '_', while the space in "out dir" stays.
    const std::vector<std::array<std::string, 3>> cases = {
        {"earth.obj", "earth.mtl", "earth_pos_x.png"},
        {"out/v1.2/earth.OBJ", "out/v1.2/earth.mtl", "out/v1.2/earth_pos_x.png"},
        {"v1.2/mesh", "v1.2/mesh.mtl", "v1.2/mesh_pos_x.png"},
        {"my planet.obj", "my_planet.mtl", "my_planet_pos_x.png"},
        {"out dir/a#1\tb.obj", "out dir/a_1_b.mtl", "out dir/a_1_b_pos_x.png"},
    };
    for (const auto& [output, library, firstTexture] : cases) {
        ObjCompanions companions = objCompanions(output);
        EXPECT_EQ(companions.materialLibrary, library) << output;
        EXPECT_EQ(companions.textures[0], firstTexture) << output;
        // "pos_x.png" is 9 characters long, so cutting them from "earth_pos_x.png" leaves
        // "earth_", and the last face must be "earth_neg_z.png". Checking entries 0 and 5 pins
        // both ends of the face order.
        std::string last = firstTexture.substr(0, firstTexture.size() - 9) + "neg_z.png";
        EXPECT_EQ(companions.textures[5], last) << output;
    }
}

TEST(ExportOptions, HelpWinsOverEverythingElse)
{
    // "-s 0" and "--bogus" are errors on their own, so these cases show that help suppresses
    // errors both before and after it.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"x.obj", "-h"}, {"-s", "0", "--help"}, {"--help", "--bogus"}}) {
        ParsedOptions parsed = parseExportOptions(args);
        EXPECT_TRUE(parsed.options.help) << args.front();
        EXPECT_EQ(parsed.error, "") << args.front();
    }
}

TEST(ExportOptions, RejectsBadArgumentsWithAClearMessage)
{
    // Each message is a fragment that the error must contain, which leaves the surrounding wording
    // free. 18446744073709551617 is 2^64 + 1 and would become a valid 1 if it wrapped at 64 bits.
    // 1e50 is finite as a double but beyond the range of float. "a.mtl" is refused because the
    // material library derived from that name is the same path.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no output file given"},
        {{"a.obj", "b.obj"}, "more than one output file given ('a.obj' and 'b.obj')"},
        {{"-s", "0", "a.obj"}, "needs a whole number from 1 to 500, not '0'"},
        {{"-s", "501", "a.obj"}, "from 1 to 500, not '501'"},
        {{"-s", "-3", "a.obj"}, "not '-3'"},
        {{"-s", "4x", "a.obj"}, "not '4x'"},
        {{"-s", "2.5", "a.obj"}, "not '2.5'"},
        {{"--subdivision=", "a.obj"}, "not ''"},
        // Out of range for long: must not wrap around into the valid range.
        {{"-s", "18446744073709551617", "a.obj"}, "not '18446744073709551617'"},
        {{"-r", "0", "a.obj"}, "needs a positive number, not '0'"},
        {{"-r", "-1", "a.obj"}, "not '-1'"},
        {{"-r", "nan", "a.obj"}, "not 'nan'"},
        {{"-r", "inf", "a.obj"}, "not 'inf'"},
        {{"-r", "1e50", "a.obj"}, "not '1e50'"},
        {{"-r", "2cm", "a.obj"}, "not '2cm'"},
        {{"a.obj", "-s"}, "option '-s' needs a value"},
        {{"a.obj", "--radius"}, "option '--radius' needs a value"},
        {{"--format", "stl", "a.obj"}, "needs 'obj' or 'glb', not 'stl'"},
        {{"mesh.stl"}, "cannot tell the format of 'mesh.stl'"},
        {{"mesh"}, "cannot tell the format of 'mesh'"},
        {{"--lines", "a.glb"}, "--lines applies to OBJ files only"},
        {{"--per-face", "a.obj"}, "--per-face applies to GLB files only"},
        {{"--bogus", "a.obj"}, "unknown option '--bogus'"},
        {{"-x", "a.obj"}, "unknown option '-x'"},
        {{"--flat=1", "a.obj"}, "option '--flat' takes no value"},
        {{"a.glb", "--faces"}, "option '--faces' needs a value"},
        {{"--faces=", "a.glb"}, "option '--faces' needs a directory or file name prefix, not ''"},
        {{"--unlit", "a.glb"}, "--unlit applies to textured GLB files only (with --faces)"},
        {{"--unlit", "--faces", "f/", "a.obj"}, "--unlit applies to textured GLB files only"},
        {{"--faces", "f/", "-f", "obj", "a.mtl"}, "'a.mtl' would be replaced by its own material"},
        {{"--projection", "Cube", "a.obj"},
         "option '--projection' needs one of equiangular, cube, quadratic, spherified, "
         "equal-area, not 'Cube'"},
        {{"--projection=", "a.obj"}, "not ''"},
        {{"a.obj", "--projection"}, "option '--projection' needs a value"},
    };
    for (const auto& [args, message] : cases) {
        // front() on an empty vector is undefined, and the first case has no arguments.
        std::string first = args.empty() ? "(none)" : args.front();
        ParsedOptions parsed = parseExportOptions(args);
        // Also fails if the arguments are accepted, since an empty error contains none of the
        // messages.
        EXPECT_NE(parsed.error.find(message), std::string::npos)
            << first << ": got '" << parsed.error << "'";
    }
}

// ---- the tool ----

class ExportTool : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so tests do not share this directory. The
    // checks on its complete contents rely on it being empty at the start.
    harness::TempDir dir;

    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    // Runs the real executable in its own process, so exit status, output and error text are
    // tested as a user meets them. args is taken by value because the program path has to be
    // inserted in front.
    harness::ProcessResult run(std::vector<std::string> args, harness::ProcessLimits limits = {})
    {
        args.insert(args.begin(), EXPORT_TOOL_PATH);
        return harness::runProcess(args, limits);
    }
};

TEST_F(ExportTool, HelpDescribesEveryOption)
{
    harness::ProcessResult result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Usage: "), std::string::npos);
    // "equal-area" is a value, not an option; finding it shows that the help names projections
    // too.
    for (const char* option :
         {"--subdivision", "--radius", "--smooth", "--flat", "--format", "--lines", "--per-face",
          "--faces", "--unlit", "--projection", "equal-area", "--help"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

TEST_F(ExportTool, BadArgumentsExitWithStatusTwoAndWriteNothing)
{
    harness::ProcessResult result = run({"-s", "0", path("a.obj")});
    // Status 2 stands for arguments that were refused; failures while reading faces or writing
    // files give 1 in the tests below.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("from 1 to 500, not '0'"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// The file appears under its own name with the mode of any new file, not a temporary's
// private mode, and nothing else is left in the directory.
TEST_F(ExportTool, WritesTheFileAndReportsWhatItWrote)
{
    harness::ProcessResult result = run({"-s", "4", "--flat", "--per-face", path("m.glb")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Subdivision 4 has 6 * 16 = 96 cells; flat shading gives each its own four vertices, hence
    // 384, and two triangles, hence 192.
    EXPECT_EQ(result.out, "Wrote " + path("m.glb") +
                              ": GLB, subdivision 4, radius 1, flat, 384 vertices, 192 triangles,"
                              " one primitive per face\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"m.glb"});
    EXPECT_EQ(readGlb(readFile(path("m.glb"))).problem, "");

    // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat(path("m.glb").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// The file holds the mesh of the projection asked for, read back exactly; naming the default
// writes what no option writes, byte for byte.
TEST_F(ExportTool, ProjectionReachesTheFile)
{
    // Written without --projection, as the reference for the byte comparison at the end.
    ASSERT_EQ(run({"-s", "3", "--flat", "-r", "1.7", path("plain.obj")}).status, 0);
    for (Projection projection : PROJECTIONS) {
        const std::string name = projectionName(projection);
        harness::ProcessResult result =
            run({"-s", "3", "--flat", "-r", "1.7", "--projection", name, path(name + ".obj")});
        ASSERT_EQ(result.status, 0) << result.err;
        // The report names a projection only when it is not the default.
        const std::string named =
            projection == Projection::Equiangular ? "" : name + " projection, ";
        EXPECT_NE(result.out.find(", flat, " + named + "216 vertices"), std::string::npos)
            << result.out;

        const ObjFile obj = readObj(readFile(path(name + ".obj")));
        ASSERT_EQ(obj.problem, "") << name;
        // Must repeat the radius, subdivision and shading passed to the tool, or the exact
        // comparison fails for reasons unrelated to the projection.
        const Cubesphere sphere(1.7f, 3, false, projection);
        EXPECT_EQ(obj.positions, part(sphere.getVertices(), 0, 3 * sphere.getVertexCount()))
            << name;
        EXPECT_EQ(obj.normals, part(sphere.getNormals(), 0, 3 * sphere.getVertexCount())) << name;
    }
    // The loop wrote equiangular.obj, since the files are named after their projections.
    EXPECT_EQ(readFile(path("equiangular.obj")), readFile(path("plain.obj")));
}

// A write that fails part-way (here: the file-size limit, as a full disk would) keeps the
// earlier file and removes the partial one.
TEST_F(ExportTool, FailedWriteKeepsTheEarlierFileAndLeavesNothingBehind)
{
    for (const char* name : {"m.glb", "m.obj"}) {
        std::ofstream(path(name)) << "earlier contents";
        // At subdivision 40 both formats far exceed the limit of 65536 bytes: the pinned sizes
        // above are 554048 for GLB and 1748310 for OBJ. The write therefore breaks off after part
        // of the data has gone out.
        harness::ProcessResult result = run({"-s", "40", path(name)}, {64 * 1024});
        // An orderly exit is required. On POSIX, passing the file-size limit raises SIGXFSZ, whose
        // default action ends the process before any message.
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.err.find("cannot write '" + path(name) + "': File too large"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(readFile(path(name)), "earlier contents") << name;
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"m.glb", "m.obj"}));
}

// Replacing a file keeps its permissions; a symbolic link stays a link to the new contents.
TEST_F(ExportTool, ReplacingKeepsPermissionsAndLinks)
{
    std::ofstream(path("real.obj")) << "earlier contents";
    // 0600 differs from the 0644 that a new file gets under the common mask 022, so losing the old
    // mode would be noticed.
    fs::permissions(path("real.obj"), fs::perms::owner_read | fs::perms::owner_write);
    // The target is relative and resolves against the directory that holds the link.
    fs::create_symlink("real.obj", path("link.obj"));

    harness::ProcessResult result = run({"-s", "1", path("link.obj")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Renaming onto the link's own path would replace the link with a regular file, so the
    // replacement has to happen at the path it points to.
    EXPECT_TRUE(fs::is_symlink(path("link.obj")));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(readFile(path("real.obj")).rfind("# Cube-sphere mesh", 0), 0u);
    EXPECT_EQ(fs::status(path("real.obj")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"link.obj", "real.obj"}));
}

TEST_F(ExportTool, UnwritablePlacesAreReported)
{
    harness::ProcessResult missing = run({path("missing/m.obj")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot create '" + path("missing/m.obj") +
                               "': No such file or directory"),
              std::string::npos)
        << missing.err;

    // A directory in the output's place must survive and be reported.
    fs::create_directory(path("taken.obj"));
    harness::ProcessResult directory = run({"-s", "1", path("taken.obj")});
    EXPECT_EQ(directory.status, 1);
    EXPECT_NE(directory.err.find("cannot replace '" + path("taken.obj") + "'"), std::string::npos)
        << directory.err;
    EXPECT_TRUE(fs::is_directory(path("taken.obj")));

    // A rename would replace a pipe or device (think /dev/stdout) instead of writing to it.
    ASSERT_EQ(mkfifo(path("pipe.obj").c_str(), 0600), 0);
    // Nothing reads from this pipe, and opening a FIFO for writing normally blocks until a reader
    // appears. The tool has to notice the file type before such an open, or this run would hang.
    harness::ProcessResult pipe = run({"-s", "1", path("pipe.obj")});
    EXPECT_EQ(pipe.status, 1);
    EXPECT_NE(pipe.err.find("cannot replace '" + path("pipe.obj") + "': not a regular file"),
              std::string::npos)
        << pipe.err;
    EXPECT_TRUE(fs::is_fifo(path("pipe.obj")));
    // Neither refusal may leave a temporary file behind.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"pipe.obj", "taken.obj"}));
}

// ---- the tool with face images ----

// Faces of 7 x 7 pixels (BMP rows padded from 21 to 24 bytes), every byte different from its
// neighbours and from the same place on the other faces, red, green and blue apart.
std::vector<harness::Image> writeFaceFiles(const std::string& dir)
{
    // Returns the images in face order, matching the digits 0 to 5 in the file names, so callers
    // can compare them by face index.
    fs::create_directory(dir);
    std::vector<harness::Image> faces;
    for (int face = 0; face < 6; ++face) {
        harness::Image image{7, 7, std::vector<uint8_t>(7 * 7 * 3)};
        for (size_t i = 0; i < image.rgb.size(); ++i) {
            // Wraps modulo 256. As 5 is odd and an image has only 147 bytes, no value repeats
            // within a face, and a step of 41 keeps the same place distinct on all six. Face 0
            // starts 1, 6, 11 and face 1 starts 42, 47, 52, so swapped channels, shifted rows and
            // exchanged faces all show.
            image.rgb[i] = uint8_t(i * 5 + face * 41 + 1);
        }
        image.saveBmp(dir + "/earth_cubemap" + std::to_string(face) + ".bmp");
        faces.push_back(image);
    }
    return faces;
}

// Tests compare decoded pixels, which leaves the PNG compression and filtering free to change.
std::vector<uint8_t> decodedPng(const std::string& png)
{
    return exportfiles::decodePng(png).pixels;
}

TEST_F(ExportTool, TexturedGlbEmbedsThePixelsOfTheFaceFiles)
{
    std::vector<harness::Image> faces = writeFaceFiles(path("faces"));
    // --per-face is not given, yet the report below expects one primitive per face: textures imply
    // that layout.
    harness::ProcessResult result = run({"-s", "2", "--faces", path("faces"), path("m.glb")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Wrote " + path("m.glb") +
                              ": GLB, subdivision 2, radius 1, smooth, 54 vertices, 48 triangles,"
                              " one primitive per face, textured from " +
                              path("faces") + "\n");
    Glb glb = readGlb(readFile(path("m.glb")));
    ASSERT_EQ(glb.problem, "");
    std::vector<std::string> pngs = embeddedPngs(glb.binary);
    // Fatal, because the loop indexes six images, and their order must be the face order.
    ASSERT_EQ(pngs.size(), 6u);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(decodedPng(pngs[face]), faces[face].rgb) << face;
    }
    // No image files appear beside the GLB, as they are embedded in it.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"faces", "m.glb"}));
}

TEST_F(ExportTool, TexturedObjWritesItsLibraryAndFaceImagesBesideIt)
{
    std::vector<harness::Image> faces = writeFaceFiles(path("faces"));
    harness::ProcessResult result = run({"-s", "2", "--faces", path("faces"), path("m.obj")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(", with " + path("m.mtl") + " and six PNG faces\n"),
              std::string::npos)
        << result.out;
    std::vector<std::string> expected = {"faces", "m.mtl", "m.obj"};
    for (int face = 0; face < 6; ++face) {
        std::string png = std::string("m_") + FACE_NAMES[face] + ".png";
        expected.push_back(png);
        EXPECT_EQ(decodedPng(readFile(path(png))), faces[face].rgb) << face;
        // The library refers to each image by bare name, without the directory, so the set keeps
        // working when it is moved together.
        EXPECT_NE(readFile(path("m.mtl")).find("map_Kd " + png + "\n"), std::string::npos);
    }
    // The PNG names were added in face order, while the listing is compared in sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dir.path()), expected);
    // The leading newline makes sure that the statement starts a line.
    EXPECT_NE(readFile(path("m.obj")).find("\nmtllib m.mtl\n"), std::string::npos);
}

// The face images are small and written first; the limit lets them through and stops the
// mesh. None of the set may then replace the earlier files or appear beside them.
TEST_F(ExportTool, FailedTexturedWriteLeavesNoPartOfTheSet)
{
    writeFaceFiles(path("faces"));
    // Only three of the eight output names exist beforehand. That tests both halves of the rule:
    // these three must keep their contents, and the other five images must not appear.
    for (const char* name : {"m.obj", "m.mtl", "m_pos_x.png"}) {
        std::ofstream(path(name)) << "earlier contents";
    }
    harness::ProcessResult result =
        run({"-s", "40", "--faces", path("faces"), path("m.obj")}, {64 * 1024});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    for (const char* name : {"m.obj", "m.mtl", "m_pos_x.png"}) {
        EXPECT_EQ(readFile(path(name)), "earlier contents") << name;
    }
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"faces", "m.mtl", "m.obj", "m_pos_x.png"}));
}

TEST_F(ExportTool, UnusableFacesAreReportedAndNothingIsWritten)
{
    // The three runs share this directory and damage it step by step: face 3 is first removed,
    // then replaced by one of the wrong size, and then face 2 is made unreadable.
    writeFaceFiles(path("faces"));
    fs::remove(path("faces/earth_cubemap3.bmp"));
    harness::ProcessResult missing = run({"--faces", path("faces"), path("m.glb")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("earth_cubemap3 missing"), std::string::npos) << missing.err;

    // A face of another size cannot join the cube map.
    harness::Image wide{9, 7, std::vector<uint8_t>(9 * 7 * 3, 50)};
    wide.saveBmp(path("faces/earth_cubemap3.bmp"));
    harness::ProcessResult mismatched = run({"--faces", path("faces"), path("m.obj")});
    EXPECT_EQ(mismatched.status, 1);
    EXPECT_NE(mismatched.err.find("earth_cubemap3.bmp"), std::string::npos) << mismatched.err;

    // Opening the stream truncates the valid image. Face 3 still has the wrong size, so the error
    // must name face 2, known to the user as +Y.
    std::ofstream(path("faces/earth_cubemap2.bmp")) << "not an image";
    harness::ProcessResult unreadable = run({"--faces", path("faces"), path("m.glb")});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("cannot read face +Y '" + path("faces/earth_cubemap2.bmp")),
              std::string::npos)
        << unreadable.err;
    // One check at the end covers all three runs.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"faces"});
}

// A writer that gives up (as the GLB writer does for a mesh over 4 GiB) leaves no file.
TEST(AtomicFile, WriterErrorDiscardsThePartialFile)
{
    harness::TempDir dir;
    std::string target = dir.path() + "/out.bin";
    std::string error;
    // The callback reports failure by returning false and filling writeError; that text must reach
    // the caller unchanged, without a path added.
    bool written = writeFileAtomically(
        target,
        [](std::ostream& out, std::string& writeError) {
            // Puts some output in place first, so that there is something partial to discard.
            out << "half";
            writeError = "gave up";
            return false;
        },
        error);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "gave up");
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

} // namespace
