// The export tool with a longitude-latitude picture as --faces: the files it writes equal,
// byte for byte, those it writes from the faces make_cubemap makes of that picture; refused
// pictures and misplaced options write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "FileContents.h"
#include "RunProcess.h"
#include "ViewerHarness.h"

namespace fs = std::filesystem;
using testfiles::filesIn;
using testfiles::readFile;

namespace {

// Checks the options that come with a picture through the parser directly, then runs the real
// programs on pictures written to disk. The fixture gives each test its own temporary directory;
// path() names files in it and run() starts a program and returns its status and output. For the
// main comparison, one picture goes to make_cubemap and then to the export tool as faces, and also
// straight to the export tool, with the same front longitude and size on both routes. The
// resulting folders must then hold the same files with the same bytes.
TEST(ExportOptions, PictureOptionsNeedFacesAndValidValues)
{
    // Covers both ways of giving a value, "--name=value" and "--name value"; the first matters for
    // a negative number such as -75.5, which starts with a dash itself. That value is exact in
    // binary, so it can be compared with EXPECT_EQ.
    ParsedOptions parsed = parseExportOptions(
        {"--faces", "w.jpg", "--front-longitude=-75.5", "--face-size", "96", "a.glb"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.frontLongitude, -75.5);
    EXPECT_EQ(parsed.options.faceSize, 96);
    // 0 means that no size was asked for, which leaves the choice to the export.
    EXPECT_EQ(parseExportOptions({"--faces", "w.jpg", "a.glb"}).options.faceSize, 0);

    // Each case pairs arguments with the whole message. 0 and 4097 lie just outside the two ends
    // of the range; "nan" is text that the standard number parsers accept, so it needs a refusal
    // of its own.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--front-longitude", "10", "a.glb"},
         "--front-longitude applies to a picture given with --faces"},
        {{"--face-size", "64", "a.obj"}, "--face-size applies to a picture given with --faces"},
        {{"--faces", "w.jpg", "--front-longitude", "east", "a.glb"},
         "option '--front-longitude' needs a number of degrees, not 'east'"},
        {{"--faces", "w.jpg", "--front-longitude", "nan", "a.glb"},
         "option '--front-longitude' needs a number of degrees, not 'nan'"},
        {{"--faces", "w.jpg", "--face-size", "0", "a.glb"},
         "option '--face-size' needs a whole number from 1 to 4096, not '0'"},
        {{"--faces", "w.jpg", "--face-size", "4097", "a.glb"},
         "option '--face-size' needs a whole number from 1 to 4096, not '4097'"},
        {{"--faces", "w.jpg", "a.glb", "--face-size"}, "option '--face-size' needs a value"},
    };
    for (const auto& [args, message] : cases) {
        // The second last argument labels a failure, "4097" for instance, so every case needs at
        // least two arguments.
        EXPECT_EQ(parseExportOptions(args).error, message) << args[args.size() - 2];
    }
}

class ExportPicture : public ::testing::Test
{
protected:
    harness::TempDir dir;

    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    harness::ProcessResult run(const std::string& program, std::vector<std::string> args)
    {
        // The program goes in front because runProcess takes it as the first element; args is a
        // copy, so the caller's list stays as it was.
        args.insert(args.begin(), program);
        return harness::runProcess(args);
    }

    // 128 x 64 with a colour that changes along both axes and a red != blue mark off the
    // front meridian: any turn, mirror or channel swap changes the faces.
    std::string writePicture(const std::string& name)
    {
        harness::Image picture{128, 64, {}};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                // The mark covers x 71 to 79 and y 21 to 25. Elsewhere red is 2 * x, at most 254,
                // and green is 4 * y, at most 252, so neither wraps in a byte.
                const bool mark = x > 70 && x < 80 && y > 20 && y < 26;
                picture.rgb.insert(picture.rgb.end(), {uint8_t(mark ? 240 : 2 * x), uint8_t(4 * y),
                                                       uint8_t(mark ? 10 : 90)});
            }
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(picture.saveBmp(path(name)));
        return path(name);
    }
};

TEST_F(ExportPicture, APictureExportsAsTheFacesMadeOfIt)
{
    const std::string picture = writePicture("world.bmp");
    // 128 / 4 gives 32, the size the export picks on its own.
    ASSERT_EQ(
        run(MAKE_CUBEMAP_PATH, {"--size", "32", "--front-longitude", "90", picture, path("made_")})
            .status,
        0);
    for (const char* name : {"m.glb", "m.obj"}) {
        SCOPED_TRACE(name);
        // Both exports use the same file name in separate folders, because an .obj refers to
        // companion files named after it; different names would change the bytes.
        fs::create_directories(path("from_faces"));
        fs::create_directories(path("from_picture"));
        const harness::ProcessResult fromFaces = run(
            EXPORT_TOOL_PATH, {"-s", "3", "--faces", path("made_"), path("from_faces/") + name});
        ASSERT_EQ(fromFaces.status, 0) << fromFaces.err;
        const harness::ProcessResult fromPicture =
            run(EXPORT_TOOL_PATH, {"-s", "3", "--faces", picture, "--front-longitude", "90",
                                   path("from_picture/") + name});
        ASSERT_EQ(fromPicture.status, 0) << fromPicture.err;
        // rfind with position 0 tests for a prefix. The comparison stops after "in " so that the
        // rest of the line is free to vary.
        EXPECT_EQ(
            fromPicture.out.rfind("Made 6 faces of 32x32 from " + picture + " (128x64) in ", 0), 0u)
            << fromPicture.out;

        // Comparing the lists first catches an extra file from the picture, which the loop below,
        // going by the other folder's list, would pass over.
        const std::vector<std::string> files = filesIn(path("from_faces"));
        EXPECT_EQ(filesIn(path("from_picture")), files);
        for (const std::string& file : files)
            EXPECT_TRUE(readFile(path("from_picture/" + file)) ==
                        readFile(path("from_faces/" + file)))
                << file;
        // Without this, the round for m.obj would list and compare m.glb again.
        fs::remove_all(path("from_faces"));
        fs::remove_all(path("from_picture"));
    }
}

TEST_F(ExportPicture, RefusedPicturesExitWithStatusOneAndWriteNothing)
{
    harness::Image square{40, 40, std::vector<uint8_t>(40 * 40 * 3, 70)};
    ASSERT_TRUE(square.saveBmp(path("square.bmp")));
    std::ofstream(path("notes.png")) << "not a picture";
    // A JPEG header alone, claiming 40000 x 20000.
    const unsigned char huge[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17,   8, 0x4E, 0x20, 0x9C, 0x40,
                                  3,    1,    0x11, 0,    2, 0x11, 0, 3,    0x11, 0};
    // The claimed 40000 x 20000 is exactly twice as wide as high, so the shape rule cannot refuse
    // it and the size limit has to. Binary mode keeps the bytes unchanged on every platform.
    std::ofstream(path("huge.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(huge), sizeof huge);
    writePicture("world.bmp");

    const struct
    {
        std::vector<std::string> args;
        // Only the start of the error output is compared, so the entry for notes.png can end at ":
        // " and leave the reason open.
        std::string message;
    } cases[] = {
        {{"--faces", path("square.bmp")},
         "cannot use " + path("square.bmp") +
             ": the picture is 40 x 40 pixels, not a longitude-latitude map twice as wide as "
             "high; a face set is a folder of six square faces"},
        {{"--faces", path("notes.png")}, "cannot use " + path("notes.png") + ": "},
        {{"--faces", path("huge.jpg")},
         "cannot use " + path("huge.jpg") +
             ": the picture is 40000 x 20000 pixels, more than the 32768 x 16384 a "
             "longitude-latitude picture may have"},
    };
    // Taken after all inputs are written and before the first run, so any difference later comes
    // from the export tool.
    const std::vector<std::string> before = filesIn(dir.path());
    for (const auto& c : cases) {
        for (const char* output : {"m.glb", "m.obj"}) {
            std::vector<std::string> args = c.args;
            args.push_back(path(output));
            const harness::ProcessResult result = run(EXPORT_TOOL_PATH, args);
            EXPECT_EQ(result.status, 1) << c.args[1];
            EXPECT_EQ(result.err.find(std::string(EXPORT_TOOL_PATH) + ": " + c.message), 0u)
                << result.err;
            // Checked after each run, so a leftover output or companion file is blamed on the run
            // that wrote it.
            EXPECT_EQ(filesIn(dir.path()), before);
        }
    }
}

} // namespace
