// End-to-end tests of a longitude-latitude picture as the viewer's cube map: --faces PICTURE
// draws what the faces make_cubemap makes of it draw, refusals exit 1 without a screenshot,
// and files dropped onto the window load as --faces loads them or keep the current map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bmp.h"
#include "PictureFiles.h"
#include "RunProcess.h"
#include "ViewerTest.h"

namespace {

using Args = std::vector<std::string>;

// The newline put before the text lets its first line match like any other. The search also needs
// a newline after the line, so a longer line that merely contains the words does not count, and
// neither does a last line that was never ended.
bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::vector<unsigned char> readPng(const std::string& path)
{
    return picturetest::readPngFile(path, 3).pixels;
}

// A 256 x 128 world: sea shading from north to south, a red block north-east of longitude 0
// and a smaller green one far east, south of the equator. Nothing in it is symmetric, so a
// turned, mirrored or shifted face changes the view.
std::vector<unsigned char> worldPixels(int width = 256, int height = 128)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Takes the longitude and latitude at the pixel's centre, hence the half: in a 256 x
            // 128 picture the first column lies at -179.296875 degrees and the first row at
            // 89.296875.
            const double lon = (x + 0.5) * 360 / width - 180, lat = 90 - (y + 0.5) * 180 / height;
            // The green value rises by one per row, from 40 to 167 over 128 rows. It fits a byte
            // up to a height of 216; a taller picture would wrap back to dark.
            unsigned char c[3] = {20, static_cast<unsigned char>(40 + y), 160};
            // At 256 x 128 this covers columns 142 to 163 and rows 39 to 56.
            if (lon > 20 && lon < 50 && lat > 10 && lat < 35)
                c[0] = 230, c[1] = 40, c[2] = 30;
            // At 256 x 128 this covers columns 196 to 205 and rows 71 to 81, clear of the red
            // block.
            if (lon > 95 && lon < 110 && lat > -25 && lat < -10)
                c[0] = 30, c[1] = 220, c[2] = 40;
            rgb.insert(rgb.end(), c, c + 3);
        }
    return rgb;
}

std::string writeJpeg(const std::string& path, int width, int height,
                      const std::vector<unsigned char>& rgb)
{
    // EXPECT rather than ASSERT, because an ASSERT can only return from a function without a
    // result. After a failed write the test therefore goes on with a path that may hold no
    // picture.
    EXPECT_TRUE(picturetest::writeJpegFile(path, width, height, 3, rgb.data(), 90)) << path;
    return path;
}

std::string writeBmp(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& rgb)
{
    EXPECT_TRUE(Image::Bmp().save(path.c_str(), width, height, 3, rgb.data())) << path;
    return path;
}

std::vector<unsigned char> solid(int width, int height, Rgb c)
{
    // The components are cut to bytes below, so a colour must keep to 0 to 255 in each of them.
    std::vector<unsigned char> rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                               static_cast<unsigned char>(c.b)});
    return rgb;
}

class ViewerPictureTest : public ViewerTest
{
protected:
    harness::ProcessResult run(const std::string& program, const Args& args)
    {
        Args argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        // Must come before the program is started. The 1 replaces a DISPLAY already set in the
        // tester's own session, so that the window does not open there.
        setenv("DISPLAY", server.display().c_str(), 1);
        return harness::runProcess(argv);
    }

    // The viewer's screenshot of --faces `faces` with `more` options, and its console.
    std::vector<unsigned char> screenshot(const std::string& faces, const Args& more,
                                          std::string* console = nullptr)
    {
        const std::string file = dir.path() + "/shot.png";
        // Each call uses the same file name. Without the removal, a run that wrote nothing would
        // hand back the picture of an earlier call, and a comparison of the two would pass.
        std::filesystem::remove(file);
        Args args = {"--faces", faces, "--screenshot", file};
        args.insert(args.end(), more.begin(), more.end());
        const harness::ProcessResult result = run(VIEWER_PATH, args);
        // These checks do not stop the function: after a failure it still tries to read the file,
        // so callers must be ready for a result that is of no use.
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_TRUE(hasLine(result.out, "Loaded a cubemap texture")) << result.out;
        if (console)
            *console = result.out;
        return readPng(file);
    }

    // The colour under a point of the sphere away from the highlight.
    Rgb sphereColour()
    {
        // Takes a new screenshot at each call and reads the same pixel every time, which makes
        // colours from before and after a drop comparable.
        const harness::Image screen = shot();
        const uint8_t* p = screen.pixel(CENTRE - 120, CENTRE + 120);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(ViewerPictureTest, APictureShowsWhatTheFacesMadeOfItShow)
{
    // JPEG loses detail, but both ways of drawing start from this one file, so their views can
    // still be compared byte for byte.
    const std::string world = writeJpeg(dir.path() + "/world.jpg", 256, 128, worldPixels());
    std::vector<unsigned char> views[2];
    // The second longitude turns the world by a quarter. With 0 alone, a viewer that ignored the
    // option could still pass.
    const char* const fronts[2] = {"0", "90"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::string("front longitude ") + fronts[i]);
        const std::string prefix = dir.path() + "/made" + std::to_string(i) + "_";
        // 256 / 4 is 64: the size the viewer picks for the picture on its own.
        const harness::ProcessResult made =
            run(MAKE_CUBEMAP_PATH, {"--size", "64", "--front-longitude", fronts[i], world, prefix});
        // Stops here on failure, since without the six faces the comparison below would mean
        // nothing.
        ASSERT_EQ(made.status, 0) << made.out;
        const std::vector<unsigned char> fromFaces = screenshot(prefix, {});
        std::string console;
        views[i] = screenshot(world, {"--front-longitude", fronts[i]}, &console);
        // Two empty results would compare equal, so an empty one has to end the test before the
        // comparison.
        ASSERT_FALSE(views[i].empty());
        EXPECT_TRUE(views[i] == fromFaces);
        // The expected text ends after "in ", which leaves whatever follows on that line
        // unchecked.
        EXPECT_NE(console.find("Made 6 faces of 64x64 from " + world + " (256x128) in "),
                  std::string::npos)
            << console;
    }
    EXPECT_FALSE(views[0] == views[1]) << "--front-longitude changed nothing";

    // --face-size overrides the quarter width.
    std::string console;
    // 24 differs from the 64 of the runs above and is no power of two, so the size in the message
    // can only come from the option.
    screenshot(world, {"--face-size", "24"}, &console);
    EXPECT_NE(console.find("Made 6 faces of 24x24 from "), std::string::npos) << console;
}

// A JPEG that is a header alone, claiming 40000 x 20000: refused before any decoding.
std::string lyingJpeg(const std::string& path)
{
    const unsigned char header[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17,   8, 0x4E, 0x20, 0x9C, 0x40,
                                    3,    1,    0x11, 0,    2, 0x11, 0, 3,    0x11, 0};
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header), sizeof header);
    return path;
}

TEST_F(ViewerPictureTest, RefusedPicturesExitWithStatusOneAndWriteNothing)
{
    std::ofstream(dir.path() + "/notes.jpg") << "not a picture";
    const std::string shotFile = dir.path() + "/shot.png";
    // The pictures are written while this table is filled in, so all of them exist before the
    // first run. The huge one is exactly twice as wide as high: it passes the rule on shape and is
    // refused for its size alone.
    const struct
    {
        // The message is what must follow the path in the error line, matched only as far as it
        // goes. For notes.jpg that is just ": ", which leaves the wording of the reason open.
        std::string picture, message;
    } cases[] = {
        {writeBmp(dir.path() + "/face.bmp", 64, 64, solid(64, 64, {200, 10, 10})),
         ": the picture is 64 x 64 pixels, not a longitude-latitude map twice as wide as high; "
         "a face set is a folder of six square faces named earth_cubemap0..5, posx..negz or "
         "px..nz (.bmp, .png or .jpg), or a prefix P for P0 to P5"},
        {dir.path() + "/notes.jpg", ": "},
        {lyingJpeg(dir.path() + "/huge.jpg"),
         ": the picture is 40000 x 20000 pixels, more than the 32768 x 16384 a "
         "longitude-latitude picture may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const harness::ProcessResult result =
            run(VIEWER_PATH, {"--faces", c.picture, "--screenshot", shotFile});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find("[ERROR] Failed to read " + c.picture + c.message),
                  std::string::npos)
            << result.out;
        EXPECT_FALSE(hasLine(result.out, "Loaded a cubemap texture"));
        // All cases share one screenshot name and nothing in this test creates it, so a file found
        // here was written by a refused run.
        EXPECT_FALSE(std::filesystem::exists(shotFile));
    }
}

TEST_F(ViewerPictureTest, DroppedFilesLoadAsFacesLoadsThemOrKeepTheCurrentMap)
{
    // The refused drops further down print [ERROR] lines on purpose.
    allowErrorLines();
    writeFaces({Rgb{200, 30, 30},
                {200, 30, 30},
                {200, 30, 30},
                {200, 30, 30},
                {200, 30, 30},
                {200, 30, 30}});
    startViewer();
    ASSERT_TRUE(waitForFirstFrame());
    const Rgb red = sphereColour();
    // Asks for a clear lead of one component instead of an exact colour, because shading alters
    // what the map holds.
    ASSERT_GT(red.r, red.g + 40);

    // A picture: all green.
    const std::string world =
        writeBmp(dir.path() + "/world.bmp", 64, 32, solid(64, 32, {30, 200, 30}));
    ASSERT_TRUE(viewer->dropFiles({world}));
    // The last argument goes up with each load: start-up printed the line once, this drop makes it
    // two, and the six faces at the end make it three. Without it, the line from start-up would
    // satisfy the wait too early.
    ASSERT_TRUE(viewer->waitForLine("Loaded a cubemap texture", 10, 2)) << viewer->output();
    // A width of 64 gives faces of 64 / 4 = 16.
    EXPECT_NE(viewer->output().find("\nMade 6 faces of 16x16 from " + world + " (64x32) in "),
              std::string::npos)
        << viewer->output();
    const Rgb green = sphereColour();
    EXPECT_GT(green.g, green.r + 40);

    // Refused: a picture of the wrong shape, and two files. The green map stays.
    const std::string square =
        writeBmp(dir.path() + "/square.bmp", 32, 32, solid(32, 32, {30, 30, 200}));
    ASSERT_TRUE(viewer->dropFiles({square}));
    ASSERT_TRUE(viewer->waitForLine("Kept the current cube map")) << viewer->output();
    EXPECT_NE(viewer->output().find("[ERROR] Failed to read " + square +
                                    ": the picture is 32 x 32 pixels, not a longitude-latitude"),
              std::string::npos);
    ASSERT_TRUE(viewer->dropFiles({world, square}));
    ASSERT_TRUE(viewer->waitForLine("Kept the current cube map", 10, 2)) << viewer->output();
    EXPECT_TRUE(viewer->waitForLine(
        "[ERROR] drop one picture, or the six files of a face set, not 2 files"));
    // Compared exactly, unlike the colours above: if the map really stayed, the same pixel must
    // come out the same.
    const Rgb kept = sphereColour();
    EXPECT_EQ(std::vector<int>({kept.r, kept.g, kept.b}),
              std::vector<int>({green.r, green.g, green.b}));

    // Six faces in no particular order: all blue.
    const char* const names[6] = {"negz", "posx", "posy", "negx", "posz", "negy"};
    std::vector<std::string> faces;
    for (const char* name : names)
        faces.push_back(
            writeBmp(dir.path() + "/" + name + ".bmp", 8, 8, solid(8, 8, {30, 30, 200})));
    // All six files hold the same blue, so this shows that the set is recognised in any order, not
    // which file lands on which side.
    ASSERT_TRUE(viewer->dropFiles(faces));
    ASSERT_TRUE(viewer->waitForLine("Loaded a cubemap texture", 10, 3)) << viewer->output();
    const Rgb blue = sphereColour();
    EXPECT_GT(blue.b, blue.g + 40);
    EXPECT_EQ(viewer->output().find("OpenGL error"), std::string::npos) << viewer->output();
}

} // namespace
