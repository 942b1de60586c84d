// The fixture of the end-to-end tests: a private X server, a scratch working directory for
// the cube-map faces, the real viewer started there, and the input and capture steps the
// tests share. TearDown closes a viewer that still runs, expects exit status 0 and fails on
// any "[ERROR]" console line unless the test allowed them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ViewerHarness.h"

struct Rgb
{
    int r, g, b;
};

// How the faces are stored; the defaults give 15-byte rows, so that an upload assuming 4-byte
// row alignment would shear the rows.
struct FaceFormat
{
    int width = 5, height = 5;
    int channels = 3; // 1: grey levels (the red component), 2: 16-bit, 4: with alpha 255
};

using FaceColours = std::array<Rgb, 6>; // +X, -X, +Y, -Y, +Z, -Z

class ViewerTest : public ::testing::Test
{
protected:
    static constexpr int WINDOW = 800;
    static constexpr int CENTRE = WINDOW / 2;

    void SetUp() override;
    void TearDown() override;

    // Writes faces 0 to count-1, each of one colour, under the viewer's default face names.
    void writeFaces(const FaceColours& colours, int count = 6, FaceFormat format = {});
    // Starts the viewer in the working directory, waits for its window and puts the pointer
    // over its centre: keys go to the window under the pointer, as there is no window manager.
    void startViewer(const std::vector<std::string>& args = {});
    // Waits until the first frame is drawn, which takes a while on a busy machine as the
    // driver compiles the shaders then. The sphere's centre is never black at the start: it
    // carries at least the specular highlight.
    bool waitForFirstFrame(double timeoutSec = 20);
    // Lets the viewer take in every event sent so far.
    void settle();
    void press(const char* key);
    // Press at (x0, y0), move to (x1, y1), release; each step drawn before the next, since the
    // viewer reads the pointer when the button goes down.
    void drag(int button, int x0, int y0, int x1, int y1);
    // The window once it shows every input sent so far.
    harness::Image shot();
    size_t uploads() const;
    // Closes the window as a window manager's close button does and expects status 0.
    void closeViewer();
    // For tests whose input makes the viewer report errors on purpose.
    void allowErrorLines() { errorLinesAllowed = true; }
    // Keeps a failing test's screen as NAME.ppm in the directory the test runs in.
    void saveOnFailure(const harness::Image& image, const std::string& name) const;

    harness::XvfbServer server;
    harness::TempDir dir;
    std::unique_ptr<harness::Viewer> viewer;

private:
    bool errorLinesAllowed = false;
};
