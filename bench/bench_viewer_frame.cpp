// CPU per frame of the viewer's frame against its baseline in the same process: the scene
// shader drawing the same mesh (subdivision 40, smooth) alone. Each iteration is one frame in
// an 800 x 800 window, as the viewer draws it, ended by the buffer swap, which waits for the
// renderer. The CPU column is the whole process (the software renderer's threads included).
// Needs a display: run under Xvfb (docs/performance.md has the command).
#include "GlApi.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "BaselineScene.h"
#include "BitmapFontData.h"
#include "OverlayText.h"
#include "fonts/fontCourier20.h"

namespace {

const int WINDOW_SIZE = 800;
const int CUBEMAP_SIZE = 512;

// What the viewer holds while it runs: the window, the scene with its program, buffers and
// cube map, and the built-in font.
struct Viewer
{
    GLFWwindow* window = nullptr;
    BaselineScene scene;
    BitmapFontData font;
};

Viewer* viewer = nullptr;

bool openViewer(Viewer& v)
{
    if (!glfwInit())
        return false;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    v.window = glfwCreateWindow(WINDOW_SIZE, WINDOW_SIZE, "bench_viewer_frame", nullptr, nullptr);
    if (!v.window)
        return false;
    glfwMakeContextCurrent(v.window);
    if (!gladLoadGL(glfwGetProcAddress))
        return false;
    glfwSwapInterval(0); // as many frames as the renderer makes, not the display's rate

    setUpBaselineScene(v.scene, WINDOW_SIZE, CUBEMAP_SIZE);
    v.font.loadFont(fontCourier20, bitmapCourier20);
    return glGetError() == GL_NO_ERROR;
}

void closeViewer(Viewer& v)
{
    v.font.release();
    releaseBaselineScene(v.scene);
    glfwTerminate();
}

// The overlay as the viewer lays it out: seven lines from the top, the hint at the bottom, the
// frame rate right-aligned on the top line.
void drawOverlay(Viewer& v, int width, int height)
{
    v.font.setWindowSize(width, height);
    float y = (float)(height - v.font.getBase());
    v.font.setColor(1, 1, 1, 1);
    for (const std::string& line : sphereInfoLines(v.scene.sphere, 1)) {
        v.font.drawText(1, y, line.c_str());
        y -= v.font.getLineHeight();
    }
    v.font.drawText(1, 1, OVERLAY_HINT);
    const char* fps = "59.9 FPS";
    v.font.setColor(1, 1, 0, 1);
    v.font.drawText((float)(width - v.font.getTextWidth(fps) - 1),
                    (float)(height - v.font.getBase()), fps);
}

void runFrames(benchmark::State& state, void (*drawFrame)(Viewer&))
{
    if (!viewer) {
        state.SkipWithError("no GL window (run under Xvfb)");
        return;
    }
    for (auto _ : state) {
        drawFrame(*viewer);
        glfwSwapBuffers(viewer->window);
    }
    state.SetItemsProcessed(state.iterations());
}

void sceneAlone(Viewer& v)
{
    drawBaselineScene(v.scene);
}

void viewerFrame(Viewer& v)
{
    drawBaselineScene(v.scene);
    drawOverlay(v, WINDOW_SIZE, WINDOW_SIZE);
}

// The frame as it was while the overlay and the projection read the window and framebuffer
// sizes from the window system, twice each per frame.
void viewerFrameQueryingSizes(Viewer& v)
{
    int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
    glfwGetWindowSize(v.window, &width, &height);
    glfwGetFramebufferSize(v.window, &fbWidth, &fbHeight);
    drawBaselineScene(v.scene);
    glfwGetWindowSize(v.window, &width, &height);
    glfwGetFramebufferSize(v.window, &fbWidth, &fbHeight);
    drawOverlay(v, width, height);
    glfwGetWindowSize(v.window, &width, &height);
    glfwGetFramebufferSize(v.window, &fbWidth, &fbHeight);
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

double timedFrame(Viewer& v, void (*drawFrame)(Viewer&))
{
    const double start = processCpuSeconds();
    drawFrame(v);
    glfwSwapBuffers(v.window);
    return processCpuSeconds() - start;
}

// Baseline and frame in turns, each iteration one of each, so that the machine's changing
// load reaches both alike; the counters are CPU milliseconds per frame and their ratio.
void pairedWithScene(benchmark::State& state, void (*drawFrame)(Viewer&))
{
    if (!viewer) {
        state.SkipWithError("no GL window (run under Xvfb)");
        return;
    }
    double scene = 0, frame = 0;
    for (auto _ : state) {
        scene += timedFrame(*viewer, sceneAlone);
        frame += timedFrame(*viewer, drawFrame);
    }
    const double frames = (double)state.iterations();
    state.counters["scene_cpu_ms"] = 1000 * scene / frames;
    state.counters["frame_cpu_ms"] = 1000 * frame / frames;
    state.counters["frame_over_scene"] = frame / scene;
}

void BM_ViewerFrameOverScene(benchmark::State& state)
{
    pairedWithScene(state, viewerFrame);
}
void BM_ViewerFrameQueryingSizesOverScene(benchmark::State& state)
{
    pairedWithScene(state, viewerFrameQueryingSizes);
}

void BM_SceneAlone(benchmark::State& state)
{
    runFrames(state, sceneAlone);
}
void BM_ViewerFrame(benchmark::State& state)
{
    runFrames(state, viewerFrame);
}
void BM_ViewerFrameQueryingSizes(benchmark::State& state)
{
    runFrames(state, viewerFrameQueryingSizes);
}

void frames(benchmark::internal::Benchmark* b)
{
    b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_SceneAlone)->Apply(frames);
BENCHMARK(BM_ViewerFrame)->Apply(frames);
BENCHMARK(BM_ViewerFrameQueryingSizes)->Apply(frames);
BENCHMARK(BM_ViewerFrameOverScene)->Apply(frames);
BENCHMARK(BM_ViewerFrameQueryingSizesOverScene)->Apply(frames);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Viewer v;
    if (openViewer(v))
        viewer = &v;
    else
        std::fprintf(stderr, "bench_viewer_frame: no GL 3.3 window\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeViewer(v);
    return viewer ? 0 : 1;
}
