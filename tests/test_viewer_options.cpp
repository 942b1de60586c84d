// End-to-end tests of the viewer's options: exit codes and messages of the real binary, face
// sets of every naming scheme and format drawn as the BMP faces are, every bad face named
// instead of a black sphere, and --screenshot pictures equal to an X capture of the same view
// reached with the keys and the mouse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bmp.h"
#include "BmpFiles.h"
#include "PictureFiles.h"
#include "PngFile.h"
#include "RunProcess.h"
#include "ViewerTest.h"

namespace {

using Args = std::vector<std::string>;

const char* const POSNEG[6] = {"posx", "negx", "posy", "negy", "posz", "negz"};
const char* const PN[6] = {"px", "nx", "py", "ny", "pz", "nz"};
const char* const EARTH[6] = {"earth_cubemap0", "earth_cubemap1", "earth_cubemap2",
                              "earth_cubemap3", "earth_cubemap4", "earth_cubemap5"};

// 16 x 16 faces, a different colour in the top and the bottom half of each, so that a face in
// the wrong place, upside down or with swapped channels changes the picture. Solid 8 x 8
// blocks keep JPEG close to exact.
constexpr int FACE_SIZE = 16;
std::vector<unsigned char> facePixels(int face, int channels, int size = FACE_SIZE)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool top = y < size / 2;
            const unsigned char rgba[4] = {(unsigned char)(top ? 40 * face : 200 - 30 * face),
                                           (unsigned char)(top ? 150 : 60),
                                           (unsigned char)(top ? 20 : 30 * face), 255};
            if (channels == 1)
                pixels.push_back(rgba[0]);
            else
                pixels.insert(pixels.end(), rgba, rgba + channels);
        }
    return pixels;
}

// Writes face `face` to `path` in the format its extension names.
void writeFace(const std::string& path, int face, int channels = 3, int size = FACE_SIZE)
{
    const std::vector<unsigned char> pixels = facePixels(face, channels, size);
    const std::string ext = std::filesystem::path(path).extension().string();
    bool written = false;
    std::string error;
    if (ext == ".png")
        written = writePngFile(path, size, size, channels, pixels.data(), error);
    else if (ext == ".jpg")
        written = picturetest::writeJpegFile(path, size, size, channels, pixels.data(), 100);
    else
        written = Image::Bmp().save(path.c_str(), size, size, channels, pixels.data());
    ASSERT_TRUE(written) << path;
}

void writeFaceSet(const std::string& dir, const char* const stems[6], const std::string& ext,
                  int channels = 3)
{
    for (int k = 0; k < 6; ++k)
        writeFace(dir + "/" + stems[k] + ext, k, channels);
}

struct Png
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Png readPng(const std::string& path)
{
    const picturetest::DecodedImage decoded = picturetest::readPngFile(path, 3);
    return Png{decoded.width, decoded.height, decoded.pixels};
}

// The mean absolute difference of two equally sized pictures, per channel value.
double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class ViewerOptionsTest : public ViewerTest
{
protected:
    // Runs the viewer to its end with DISPLAY on the private server.
    harness::ProcessResult run(const Args& args)
    {
        Args argv = {VIEWER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        setenv("DISPLAY", server.display().c_str(), 1);
        return harness::runProcess(argv);
    }

    // A screenshot of the faces at `faces`, with `more` options; empty when none was saved.
    Png screenshot(const std::string& faces, const Args& more = {})
    {
        const std::string file = dir.path() + "/shot.png";
        std::filesystem::remove(file);
        Args args = {"--faces", faces, "--screenshot", file};
        args.insert(args.end(), more.begin(), more.end());
        const harness::ProcessResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_TRUE(hasLine(result.out, "Loaded a cubemap texture")) << result.out;
        EXPECT_EQ(result.out.find("OpenGL error"), std::string::npos) << result.out;
        return readPng(file);
    }
};

TEST_F(ViewerOptionsTest, HelpAndBadArgumentsExitBeforeAnyWindow)
{
    const harness::ProcessResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + VIEWER_PATH + " [options]\n", 0), 0u);
    EXPECT_NE(help.out.find("--screenshot FILE.png"), std::string::npos);

    const struct
    {
        Args args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--subdivision"}, "option '--subdivision' needs a value"},
        {{"--subdivision", "many"},
         "option '--subdivision' needs a whole number from 0 to 1000, not 'many'"},
        {{"--size", "800x0"},
         "option '--size' needs WIDTHxHEIGHT, each from 1 to 16384, not '800x0'"},
        {{"--projection", "mercator"},
         "option '--projection' needs equiangular, cube, quadratic, "
         "spherified or equal-area, not 'mercator'"},
    };
    for (const auto& c : cases) {
        const harness::ProcessResult result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.args[0];
        EXPECT_EQ(result.err, std::string(VIEWER_PATH) + ": " + c.error + "\nTry '" + VIEWER_PATH +
                                  " --help'.\n");
        EXPECT_EQ(result.out, "") << c.args[0]; // not even the sphere's parameters
    }
}

TEST_F(ViewerOptionsTest, EveryNamingSchemeAndFormatShowsWhatTheBmpFacesShow)
{
    // The reference: the BMP faces the viewer has always read, RGB, grey and RGBA.
    const std::string reference = dir.path() + "/reference";
    std::filesystem::create_directory(reference);
    Png expected[5];
    for (int channels : {1, 3, 4}) {
        writeFaceSet(reference, EARTH, ".bmp", channels);
        expected[channels] = screenshot(reference);
        ASSERT_EQ(expected[channels].width, 800);
    }

    const struct
    {
        const char* name;
        const char* const* stems;
        const char* ext;
        int channels;
        double tolerance; // mean difference allowed; JPEG is lossy
    } cases[] = {
        {"posx.png", POSNEG, ".png", 3, 0},   {"px.png grey", PN, ".png", 1, 0},
        {"px.png RGBA", PN, ".png", 4, 0},    {"earth_cubemap.png", EARTH, ".png", 3, 0},
        {"posx.jpg", POSNEG, ".jpg", 3, 0.5}, {"px.jpg", PN, ".jpg", 3, 0.5},
        {"posx.bmp", POSNEG, ".bmp", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string faces = dir.path() + "/" + c.name;
        std::filesystem::create_directory(faces);
        writeFaceSet(faces, c.stems, c.ext, c.channels);
        const Png shot = screenshot(faces);
        EXPECT_LE(meanDifference(shot.rgb, expected[c.channels].rgb), c.tolerance);
        if (c.tolerance == 0) {
            EXPECT_TRUE(shot.rgb == expected[c.channels].rgb);
        }
    }

    // A prefix names its numbered faces anywhere.
    for (int k = 0; k < 6; ++k)
        writeFace(dir.path() + "/sky" + std::to_string(k) + ".png", k);
    EXPECT_TRUE(screenshot(dir.path() + "/sky").rgb == expected[3].rgb);
}

TEST_F(ViewerOptionsTest, BadFacesAreNamedOneLineEachInsteadOfTheSuccessLine)
{
    const struct
    {
        const char* name;
        int badFace, channels, size;
        std::string problem;
    } cases[] = {
        {"smaller", 2, 3, 8, "8x8 differs from the 16x16 of face +X"},
        {"grey among colour", 5, 1, FACE_SIZE, "channel count 1 differs from the 3 of face +X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string faces = dir.path() + "/" + c.name;
        std::filesystem::create_directory(faces);
        writeFaceSet(faces, PN, ".png");
        const std::string bad = faces + "/" + PN[c.badFace] + ".png";
        writeFace(bad, c.badFace, c.channels, c.size);
        writeFace(faces + "/" + PN[3] + ".png", 3, 3, 12); // a second bad face, -Y

        const std::string file = dir.path() + "/shot.png";
        const harness::ProcessResult result = run({"--faces", faces, "--screenshot", file});
        const char* labels[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
        EXPECT_TRUE(hasLine(result.out, std::string("[ERROR] Bad cube-map face ") +
                                            labels[c.badFace] + " (" + bad + "): " + c.problem))
            << result.out;
        EXPECT_TRUE(hasLine(result.out, "[ERROR] Bad cube-map face -Y (" + faces +
                                            "/ny.png): 12x12 differs from the 16x16 of face +X"))
            << result.out;
        EXPECT_FALSE(hasLine(result.out, "Loaded a cubemap texture")) << result.out;
        EXPECT_EQ(result.out.find("OpenGL error"), std::string::npos) << result.out;
        // no picture of a black sphere
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(hasLine(result.out, "[ERROR] Failed to save " + file + ": no cube map"));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(ViewerOptionsTest, AnEmptyFaceIsNamedInsteadOfGivingGlErrors)
{
    writeFaceSet(dir.path(), PN, ".png");
    std::filesystem::remove(dir.path() + "/pz.png");
    bmptest::BmpHeader header; // the reader takes a 0 x 0 BMP
    header.width = header.height = 0;
    bmptest::writeFile(dir.path() + "/pz.bmp", makeBmp(header, {}));

    const harness::ProcessResult result =
        run({"--faces", dir.path(), "--screenshot", dir.path() + "/shot.png"});
    EXPECT_TRUE(hasLine(result.out,
                        "[ERROR] Bad cube-map face +Z (" + dir.path() + "/pz.bmp): empty (0x0)"))
        << result.out;
    EXPECT_EQ(result.out.find("OpenGL error"), std::string::npos) << result.out;
    EXPECT_FALSE(hasLine(result.out, "Loaded a cubemap texture"));
    EXPECT_EQ(result.status, 1);
}

// Faces are read by their bytes: a PNG named .jpg is drawn, with one line saying so; a GIF named
// .png stops the load with a line saying what it is.
TEST_F(ViewerOptionsTest, FacesAreToldByTheirBytes)
{
    writeFaceSet(dir.path(), PN, ".png");
    const std::string misnamed = dir.path() + "/px.jpg";
    std::filesystem::rename(dir.path() + "/px.png", misnamed);
    const harness::ProcessResult drawn =
        run({"--faces", dir.path(), "--screenshot", dir.path() + "/shot.png"});
    EXPECT_EQ(drawn.status, 0) << drawn.out;
    const std::string note = misnamed + " is a PNG file despite its name; read as PNG";
    EXPECT_TRUE(hasLine(drawn.out, note)) << drawn.out;
    EXPECT_EQ(drawn.out.find(note), drawn.out.rfind(note)) << "said once";
    EXPECT_TRUE(hasLine(drawn.out, "Loaded a cubemap texture")) << drawn.out;

    const std::string gif = dir.path() + "/ny.png";
    bmptest::writeFile(gif, {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0});
    const harness::ProcessResult refused =
        run({"--faces", dir.path(), "--screenshot", dir.path() + "/shot.png"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(hasLine(refused.out, "Failed to open " + gif)) << refused.out;
    EXPECT_TRUE(
        hasLine(refused.out, "[ERROR] " + gif + " is a GIF image; faces must be PNG, JPEG or BMP"))
        << refused.out;
}

TEST_F(ViewerOptionsTest, AnIncompleteFolderIsNamedWithItsMissingFaces)
{
    writeFaceSet(dir.path(), PN, ".jpg");
    std::filesystem::remove(dir.path() + "/nz.jpg");
    const harness::ProcessResult result =
        run({"--faces", dir.path(), "--screenshot", dir.path() + "/shot.png"});
    EXPECT_TRUE(
        hasLine(result.out, "[ERROR] no complete face set in " + dir.path() + ": nz missing"))
        << result.out;
    EXPECT_EQ(result.status, 1);
}

TEST_F(ViewerOptionsTest, AScreenshotThatCannotBeWrittenFailsWithStatusOne)
{
    writeFaceSet(dir.path(), PN, ".png");
    // a folder where the file should go: the rename over it fails
    const std::string target = dir.path() + "/taken.png";
    std::filesystem::create_directory(target);
    const harness::ProcessResult result = run({"--faces", dir.path(), "--screenshot", target});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("[ERROR] Failed to save " + target + ": "), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Saved "), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

TEST_F(ViewerOptionsTest, TheWindowSizeAndMeshOptionsReachTheViewer)
{
    writeFaceSet(dir.path(), PN, ".png");
    const std::string file = dir.path() + "/shot.png";
    const harness::ProcessResult result =
        run({"--faces", dir.path(), "--screenshot", file, "--size", "301x203", "--subdivision", "0",
             "--radius", "2.5", "--flat", "--frames", "1"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(hasLine(result.out, "GLFW window is created: 301x203 (Framebuffer: 301x203)"))
        << result.out;
    // the mesh as it holds the values: subdivision 0 is raised to 1
    EXPECT_TRUE(hasLine(result.out, "   Subdivision: 1")) << result.out;
    EXPECT_TRUE(hasLine(result.out, "        Radius: 2.5")) << result.out;
    EXPECT_TRUE(hasLine(result.out, "    Smoothness: false")) << result.out;
    EXPECT_TRUE(hasLine(result.out, "Saved " + file + " (301x203)")) << result.out;
    const Png png = readPng(file);
    EXPECT_EQ(png.width, 301);
    EXPECT_EQ(png.height, 203);
}

// The frame rate, right-aligned on the top line, is the one thing that differs between two
// runs: it counts real time.
void blankFrameRate(std::vector<unsigned char>& rgb, int width)
{
    for (int y = 0; y < 30; ++y)
        for (int x = width - 160; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[3 * (size_t(y) * width + x) + c] = 0;
}

TEST_F(ViewerOptionsTest, AScreenshotEqualsTheWindowAfterTheSameKeysAndDrags)
{
    writeFaceSet(dir.path(), EARTH, ".bmp");
    startViewer();
    ASSERT_TRUE(waitForFirstFrame());
    // subdivision 6, flat, wire, refraction
    for (const char* key : {"space", "s", "d", "m", "m"})
        press(key);
    drag(1, 300, 400, 390, 400); // 90 units right: 90 degrees about Y
    drag(3, 390, 400, 390, 405); // 5 units down: 1 unit closer
    const harness::Image screen = shot();
    closeViewer();

    const Png shot =
        screenshot(dir.path(), {"--subdivision", "6", "--flat", "--draw", "wire", "--mode",
                                "refraction", "--angles", "0,90", "--distance", "2"});
    ASSERT_EQ(shot.width, screen.width);
    ASSERT_EQ(shot.height, screen.height);
    std::vector<unsigned char> captured = screen.rgb, saved = shot.rgb;
    blankFrameRate(captured, screen.width);
    blankFrameRate(saved, shot.width);
    EXPECT_TRUE(saved == captured) << "mean difference " << meanDifference(saved, captured);
}

} // namespace
