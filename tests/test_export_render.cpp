// The textured export seen by another renderer: three.js's glTF loader in headless Chromium
// draws the GLB, unlit, from the viewer's start-up camera, and the picture must show each face
// where and how the real viewer shows it in object mode. The faces carry a mark that any
// mirroring or turning moves, and the same comparison must reject GLBs made from mirrored and
// from turned faces, which shows that its tolerance catches those faults.
#include <gtest/gtest.h>

#include "ExportFiles.h"
#include "FileContents.h"
#include "RunProcess.h"
#include "ViewerHarness.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace {

using testfiles::readFile;

namespace fs = std::filesystem;

constexpr int WINDOW_SIZE = 800; // the viewer's window
constexpr int FACE_SIZE = 64;

// Six saturated colours, one per face, and white: told apart by their chromaticity alone, so
// the viewer's lighting (which darkens towards the rim) does not change a pixel's class.
const std::array<std::array<int, 3>, 7> CLASS_COLOURS = {{{200, 0, 0},
                                                          {0, 200, 0},
                                                          {0, 0, 200},
                                                          {200, 200, 0},
                                                          {0, 200, 200},
                                                          {200, 0, 200},
                                                          {200, 200, 200}}};
constexpr int WHITE = 6;
constexpr int BACKGROUND = -1;

// Face f is its colour with a white top-left quadrant: a mirror or a quarter turn in either
// direction moves the white to another quadrant (here: to the right, and down).
enum class Change { Unchanged, Mirrored, Turned };

harness::Image makeFace(int face, Change change)
{
    harness::Image image{FACE_SIZE, FACE_SIZE, std::vector<uint8_t>(FACE_SIZE * FACE_SIZE * 3)};
    for (int y = 0; y < FACE_SIZE; ++y) {
        for (int x = 0; x < FACE_SIZE; ++x) {
            int sx = change == Change::Mirrored ? FACE_SIZE - 1 - x : x;
            int sy = y;
            if (change == Change::Turned) { // a quarter turn anticlockwise: the mark goes down
                sx = FACE_SIZE - 1 - y;
                sy = x;
            }
            bool mark = sx < FACE_SIZE / 2 && sy < FACE_SIZE / 2;
            const std::array<int, 3>& colour = CLASS_COLOURS[mark ? WHITE : face];
            for (int c = 0; c < 3; ++c) {
                image.rgb[3 * (size_t(y) * FACE_SIZE + x) + c] = uint8_t(colour[c]);
            }
        }
    }
    return image;
}

void writeFaces(const std::string& dir, Change change)
{
    fs::create_directories(dir);
    for (int face = 0; face < 6; ++face) {
        makeFace(face, change).saveBmp(dir + "/earth_cubemap" + std::to_string(face) + ".bmp");
    }
}

// The class of the nearest chromaticity, or BACKGROUND for the black around the sphere.
int classify(const uint8_t* rgb)
{
    int sum = rgb[0] + rgb[1] + rgb[2];
    if (std::max({rgb[0], rgb[1], rgb[2]}) < 24) {
        return BACKGROUND;
    }
    int best = 0;
    double bestDistance = 1e9;
    for (int k = 0; k < int(CLASS_COLOURS.size()); ++k) {
        const std::array<int, 3>& c = CLASS_COLOURS[k];
        int classSum = c[0] + c[1] + c[2];
        double distance = 0;
        for (int i = 0; i < 3; ++i) {
            double d = double(rgb[i]) / sum - double(c[i]) / classSum;
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

struct Agreement
{
    double sameClass = 0;  // of the pixels where both pictures show the sphere
    double silhouette = 0; // pixels where only one shows it, of those where either does
};

Agreement compare(const harness::Image& viewer, const exportfiles::DecodedImage& other)
{
    size_t both = 0, same = 0, either = 0, one = 0;
    for (int y = 0; y < WINDOW_SIZE; ++y) {
        for (int x = 0; x < WINDOW_SIZE; ++x) {
            int a = classify(viewer.pixel(x, y));
            int b = classify(&other.pixels[3 * (size_t(y) * other.width + x)]);
            either += a != BACKGROUND || b != BACKGROUND;
            one += (a == BACKGROUND) != (b == BACKGROUND);
            if (a != BACKGROUND && b != BACKGROUND) {
                ++both;
                same += a == b;
            }
        }
    }
    return {both ? double(same) / both : 0, either ? double(one) / either : 1};
}

TEST(ExportRender, ThreeJsShowsTheTexturedGlbAsTheViewerShowsItsFaces)
{
    ASSERT_STRNE(NODE_PATH, "") << "node is missing: run scripts/install-deps.sh";
    harness::TempDir dir;
    const std::string faces = dir.path() + "/faces";
    writeFaces(faces, Change::Unchanged);
    writeFaces(dir.path() + "/mirrored", Change::Mirrored);
    writeFaces(dir.path() + "/turned", Change::Turned);

    // The viewer reads the faces from its working directory at start-up, in object mode.
    harness::XvfbServer server;
    ASSERT_TRUE(server.ok());
    harness::Viewer viewer(VIEWER_PATH, faces, server.display());
    ASSERT_TRUE(viewer.waitForWindow());
    ASSERT_TRUE(viewer.waitForLine("Loaded a cubemap texture")) << viewer.output();
    const harness::Image screen = viewer.captureDrawn();
    ASSERT_EQ(screen.width, WINDOW_SIZE);
    ASSERT_EQ(screen.height, WINDOW_SIZE);

    const std::vector<std::string> sets = {"faces", "mirrored", "turned"};
    std::vector<std::string> render = {NODE_PATH, RENDER_SCRIPT, std::to_string(WINDOW_SIZE),
                                       std::to_string(WINDOW_SIZE)};
    for (const std::string& set : sets) {
        const std::string glb = dir.path() + "/" + set + ".glb";
        harness::ProcessResult exported = harness::runProcess(
            {EXPORT_TOOL_PATH, "--unlit", "--faces", dir.path() + "/" + set, glb});
        ASSERT_EQ(exported.status, 0) << exported.err;
        render.insert(render.end(), {glb, dir.path() + "/" + set + ".png"});
    }
    harness::ProcessResult rendered = harness::runProcess(render);
    ASSERT_EQ(rendered.status, 0) << rendered.err;

    std::vector<Agreement> agreements;
    for (const std::string& set : sets) {
        exportfiles::DecodedImage picture =
            exportfiles::decodePng(readFile(dir.path() + "/" + set + ".png"), 3);
        ASSERT_EQ(picture.width, WINDOW_SIZE) << set;
        ASSERT_EQ(picture.height, WINDOW_SIZE) << set;
        agreements.push_back(compare(screen, picture));
    }
    // Left apart: the viewer's highlight whitens the centre, and the overlay's text lies
    // outside the sphere; both cost a few percent.
    EXPECT_GT(agreements[0].sameClass, 0.95);
    EXPECT_LT(agreements[0].silhouette, 0.05);
    EXPECT_LT(agreements[1].sameClass, 0.8) << "a mirrored texture must not pass";
    EXPECT_LT(agreements[2].sameClass, 0.8) << "a turned texture must not pass";
    RecordProperty("agreement", std::to_string(agreements[0].sameClass));
    RecordProperty("agreementMirrored", std::to_string(agreements[1].sameClass));
    RecordProperty("agreementTurned", std::to_string(agreements[2].sameClass));
}

} // namespace
