/*
 * Turns the harness's process, input and capture calls into test steps that keep pace with the
 * viewer's drawing. The face images go into the same scratch directory the viewer is then started
 * in. Starting, driving, capturing and closing all go through the `viewer` pointer, which is null
 * until startViewer has run, so that call comes before any other step on the viewer. An ASSERT in
 * a helper returns from that helper only; the calling test goes on with the failure recorded.
 */
#include "ViewerTest.h"

#include <algorithm>
#include <chrono>

#include "Bmp.h"

void ViewerTest::SetUp()
{
    ASSERT_TRUE(server.ok()) << "could not start Xvfb";
    ASSERT_FALSE(dir.path().empty()) << "no scratch directory";
}

void ViewerTest::TearDown()
{
    // Null when SetUp failed or the test never started a viewer; gtest runs TearDown in both
    // cases.
    if (!viewer)
        return;
    if (viewer->running())
        closeViewer();
    if (errorLinesAllowed)
        return;
    // rfind from position 0 can match only at the start of a line.
    for (const std::string& line : viewer->lines()) // the viewer under test checks glGetError
        EXPECT_EQ(line.rfind("[ERROR]", 0), std::string::npos) << line;
}

void ViewerTest::writeFaces(const FaceColours& colours, int count, FaceFormat format)
{
    for (int face = 0; face < count; ++face) {
        const Rgb c = colours[face];
        std::vector<unsigned char> pixel = {static_cast<unsigned char>(c.r),
                                            static_cast<unsigned char>(c.g),
                                            static_cast<unsigned char>(c.b), 255};
        // Cuts the RGBA pixel to its first channels: {10, 20, 30, 255} becomes {10} for 1 and {10,
        // 20} for 2.
        pixel.resize(size_t(format.channels));
        std::vector<unsigned char> pixels;
        for (int i = 0; i < format.width * format.height; ++i)
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        const std::string name = dir.path() + "/earth_cubemap" + std::to_string(face) + ".bmp";
        Image::Bmp writer;
        ASSERT_TRUE(
            writer.save(name.c_str(), format.width, format.height, format.channels, pixels.data()))
            << writer.getError();
    }
}

void ViewerTest::startViewer(const std::vector<std::string>& args)
{
    viewer = std::make_unique<harness::Viewer>(VIEWER_PATH, dir.path(), server.display(), args);
    ASSERT_TRUE(viewer->waitForWindow()) << viewer->output();
    viewer->moveMouse(CENTRE, CENTRE);
}

bool ViewerTest::waitForFirstFrame(double timeoutSec)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
    while (std::chrono::steady_clock::now() < end) {
        const harness::Image screen = viewer->capture();
        // pixel() does no bounds check, so a smaller capture is skipped and tried again.
        if (screen.width > CENTRE && screen.height > CENTRE) {
            const uint8_t* centre = screen.pixel(CENTRE, CENTRE);
            if (std::max({centre[0], centre[1], centre[2]}) > 20)
                return true;
        }
        harness::sleepSeconds(0.05);
    }
    return false;
}

void ViewerTest::settle()
{
    ASSERT_TRUE(viewer->waitForFrames()) << "the viewer stopped drawing";
}

void ViewerTest::press(const char* key)
{
    viewer->pressKey(key);
    settle();
}

void ViewerTest::drag(int button, int x0, int y0, int x1, int y1)
{
    viewer->moveMouse(x0, y0);
    settle();
    viewer->buttonDown(button);
    settle();
    viewer->moveMouse(x1, y1);
    settle();
    viewer->buttonUp(button);
    settle();
}

harness::Image ViewerTest::shot()
{
    return viewer->captureDrawn();
}

size_t ViewerTest::uploads() const
{
    return viewer->countLines("VBO and VAO are initialized");
}

void ViewerTest::closeViewer()
{
    viewer->requestClose();
    // A time-out gives -1 and so fails here too.
    EXPECT_EQ(viewer->waitForExit(), 0) << viewer->output();
}

void ViewerTest::saveOnFailure(const harness::Image& image, const std::string& name) const
{
    // Counts failures recorded so far, so call this after the checks on the image.
    if (HasFailure())
        image.savePpm(name + ".ppm");
}
