// CPU per frame of the viewer's frame against its baseline in the same process: the scene
// shader drawing the same mesh (subdivision 40, smooth) alone. Each iteration is one frame in
// an 800 x 800 window, as the viewer draws it, ended by the buffer swap, which waits for the
// renderer. The CPU column is the whole process (the software renderer's threads included).
// Needs a display: run under Xvfb (docs/performance.md has the command).
#include "GlApi.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "BitmapFontData.h"
#include "Cubesphere.h"
#include "Matrices.h"
#include "OverlayText.h"
#include "SceneShaders.h"
#include "ShaderProgram.h"
#include "fonts/fontCourier20.h"

namespace {

const int WINDOW_SIZE = 800;
const int CUBEMAP_SIZE = 512;

// What the viewer holds while it runs: the window, the scene program, the sphere's buffers,
// a cube map and the built-in font.
struct Viewer
{
    GLFWwindow* window = nullptr;
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, cubemap = 0;
    GLint uniformModelView = -1, uniformModelViewProjection = -1, uniformNormal = -1;
    GLint uniformCubemapMode = -1;
    Cubesphere sphere{1.0f, 40, true};
    BitmapFontData font;
    Matrix4 projection;
};

Viewer* viewer = nullptr;

// The scene program's control flow depends on the light's w and the cube-map mode only; the
// colours do not change the work per fragment, so only these are set as the viewer sets them.
void buildProgram(Viewer& v)
{
    v.program = compileAndLinkProgram(vsSource2, fsSource2);
    glUseProgram(v.program);
    const float lightPosition[] = {0, 0, 1, 0};
    glUniform4fv(glGetUniformLocation(v.program, "lightPosition"), 1, lightPosition);
    glUniform1f(glGetUniformLocation(v.program, "materialShininess"), 16.0f);
    glUniform1i(glGetUniformLocation(v.program, "map0"), 0);
    v.uniformModelView = glGetUniformLocation(v.program, "matrixModelView");
    v.uniformModelViewProjection = glGetUniformLocation(v.program, "matrixModelViewProjection");
    v.uniformNormal = glGetUniformLocation(v.program, "matrixNormal");
    v.uniformCubemapMode = glGetUniformLocation(v.program, "cubemapMode");
    glUniform1i(v.uniformCubemapMode, 1);
    glUseProgram(0);
}

void uploadSphere(Viewer& v)
{
    glGenVertexArrays(1, &v.vao);
    glBindVertexArray(v.vao);
    glGenBuffers(1, &v.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, v.vbo);
    glBufferData(GL_ARRAY_BUFFER, v.sphere.getInterleavedVertexSize(),
                 v.sphere.getInterleavedVertices(), GL_STATIC_DRAW);
    glGenBuffers(1, &v.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, v.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, v.sphere.getIndexSize(), v.sphere.getIndices(),
                 GL_STATIC_DRAW);
    const GLsizei stride = v.sphere.getInterleavedStride();
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
    glBindVertexArray(0);
}

// Six mipmapped faces of a coloured checker, so that lookups sample real texels.
void makeCubemap(Viewer& v)
{
    std::vector<unsigned char> face((size_t)CUBEMAP_SIZE * CUBEMAP_SIZE * 3);
    glGenTextures(1, &v.cubemap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, v.cubemap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int k = 0; k < 6; ++k) {
        for (size_t i = 0; i < face.size(); ++i)
            face[i] = (unsigned char)(((i / 3 / 16 + i / 3 / CUBEMAP_SIZE / 16) % 2) * 200 + k);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + k, 0, GL_RGB, CUBEMAP_SIZE, CUBEMAP_SIZE, 0,
                     GL_RGB, GL_UNSIGNED_BYTE, face.data());
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// The viewer's projection for a square window: vertical field of view 40 degrees, near 0.1,
// far 100.
Matrix4 perspective()
{
    const float f = 1.0f / std::tan(20.0f * 3.14159265f / 180.0f), n = 0.1f, far = 100.0f;
    return Matrix4(f, 0, 0, 0, 0, f, 0, 0, 0, 0, -(far + n) / (far - n), -1, 0, 0,
                   -2 * far * n / (far - n), 0);
}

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

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, WINDOW_SIZE, WINDOW_SIZE);
    buildProgram(v);
    uploadSphere(v);
    makeCubemap(v);
    v.font.loadFont(fontCourier20, bitmapCourier20);
    v.projection = perspective();
    return glGetError() == GL_NO_ERROR;
}

void closeViewer(Viewer& v)
{
    v.font.release();
    if (v.program) {
        glDeleteProgram(v.program);
        v.program = 0;
    }
    if (v.vao) {
        glDeleteVertexArrays(1, &v.vao);
        v.vao = 0;
    }
    if (v.vbo) {
        glDeleteBuffers(1, &v.vbo);
        v.vbo = 0;
    }
    if (v.ibo) {
        glDeleteBuffers(1, &v.ibo);
        v.ibo = 0;
    }
    if (v.cubemap) {
        glDeleteTextures(1, &v.cubemap);
        v.cubemap = 0;
    }
    glfwTerminate();
}

// The scene part of the viewer's frame: clear, camera uniforms, one indexed draw.
void drawScene(Viewer& v)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Matrix4 modelView;
    modelView.translate(0, 0, -3);
    Matrix4 normal = modelView;
    normal[12] = normal[13] = normal[14] = 0;
    glUseProgram(v.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, v.cubemap);
    glUniformMatrix4fv(v.uniformModelView, 1, GL_FALSE, modelView.get());
    glUniformMatrix4fv(v.uniformModelViewProjection, 1, GL_FALSE, (v.projection * modelView).get());
    glUniformMatrix4fv(v.uniformNormal, 1, GL_FALSE, normal.get());
    glUniform1i(v.uniformCubemapMode, 1);
    glBindVertexArray(v.vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)v.sphere.getIndexCount(), GL_UNSIGNED_INT, (void*)0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

// The overlay as the viewer lays it out: seven lines from the top, the hint at the bottom, the
// frame rate right-aligned on the top line.
void drawOverlay(Viewer& v, int width, int height)
{
    v.font.setWindowSize(width, height);
    float y = (float)(height - v.font.getBase());
    v.font.setColor(1, 1, 1, 1);
    for (const std::string& line : sphereInfoLines(v.sphere, 1)) {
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
    drawScene(v);
}

void viewerFrame(Viewer& v)
{
    drawScene(v);
    drawOverlay(v, WINDOW_SIZE, WINDOW_SIZE);
}

// The frame as it was while the overlay and the projection read the window and framebuffer
// sizes from the window system, twice each per frame.
void viewerFrameQueryingSizes(Viewer& v)
{
    int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
    glfwGetWindowSize(v.window, &width, &height);
    glfwGetFramebufferSize(v.window, &fbWidth, &fbHeight);
    drawScene(v);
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
