// The viewer's application shell: global state, window and context start-up, the main loop,
// the scene shader, mesh upload and drawing, input handling, cube-map loading and the overlay.
#include "GlApi.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AreaColours.h"
#include "BitmapFontData.h"
#include "Bmp.h"
#include "Cubesphere.h"
#include "FaceSet.h"
#include "FaceSource.h"
#include "Matrices.h"
#include "OverlayText.h"
#include "PixelExpansion.h"
#include "PngFile.h"
#include "Projection.h"
#include "ProjectionViews.h"
#include "SceneShaders.h"
#include "ShaderProgram.h"
#include "Timer.h"
#include "ViewerOptions.h"
#include "fonts/fontCourier20.h"

// function declarations //////////////////////////////////////////////////////
bool initSharedMem();
void clearSharedMem();
void errorCallback(int error, const char* description);
void framebufferSizeCallback(GLFWwindow* window, int width, int height);
void readWindowSizes();
void sizesChanged();
#ifdef __EMSCRIPTEN__
EM_BOOL pageResized(int eventType, const EmscriptenUiEvent* event, void* userData);
#endif
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
void cursorPosCallback(GLFWwindow* window, double x, double y);
void dropCallback(GLFWwindow* window, int count, const char** paths);
void toPerspective();
void toOrtho();
void initGL();
bool initGLSL();
void initVBO();
void runFrame();
void shutDown();
void frame(double frameTime);
void postFrame(double frameTime);
void showInfo();
void showFPS();
GLuint loadCubemap(const char* fileName);
GLuint loadCubemapFaces(const faceset::FacePaths& paths);
GLuint loadCubemapPicture(const std::string& path);
GLuint loadTexture(const char* fileName, bool wrap);
void checkGlError(const char* where);

// global variables ///////////////////////////////////////////////////////////
GLFWwindow* window = nullptr;
int windowWidth, windowHeight;
int fbWidth, fbHeight;
double runTime;
bool mouseLeftDown, mouseRightDown, mouseMiddleDown;
double mouseX, mouseY;
float cameraAngleX, cameraAngleY;
float cameraDistance;
int drawMode;
int cubemapMode;
GLuint vboId, iboId, vaoId;
GLuint lineIboId = 0; // the grid lines, drawn in place of a line polygon mode where there is none
GLuint texId;
GLuint progId = 0;

GLint uniformMatrixModelView = 0;
GLint uniformMatrixModelViewProjection = 0;
GLint uniformMatrixNormal = 0;
GLint uniformLightPosition = 0;
GLint uniformLightAmbient = 0;
GLint uniformLightDiffuse = 0;
GLint uniformLightSpecular = 0;
GLint uniformMaterialAmbient = 0;
GLint uniformMaterialDiffuse = 0;
GLint uniformMaterialSpecular = 0;
GLint uniformMaterialShininess = 0;
GLint uniformCubemap = 0;
GLint uniformCubemapMode = 0;
int attribVertexPosition = 0;
int attribVertexNormal = 1;
int attribVertexTexCoord = 2;

Matrix4 matrixModelView;
Matrix4 matrixProjection;
BitmapFontData bmFont;
int subdivision = 40;
Cubesphere sphere(1.0f, subdivision, true);

// The mapping views: A colours each cell by its area, C shows the five mappings side by side.
bool areaView = false;
bool comparisonView = false;
GLint uniformAreaView = 0;
int attribVertexColour = 3;
CellMetricsCache cellMetrics;
GLuint areaColourVboId = 0; // the sphere's area colours, in vaoId
// The comparison view's meshes of the other mappings, slot k for PROJECTIONS[k]; the current
// mapping's slot stays empty, as it draws from vaoId. They share the sphere's index buffer: the
// mappings move the grid points, not the cells.
struct PanelMesh
{
    GLuint vao = 0, vbo = 0, colourVbo = 0;
};
std::array<PanelMesh, PROJECTION_COUNT> panelMeshes;
GLuint colourBarProgId = 0, colourBarVaoId = 0, colourBarVboId = 0;
GLint uniformColourBarProjection = 0;

///////////////////////////////////////////////////////////////////////////////
static void applyMeshOptions(const ViewerOptions& options);
static void applyViewOptions(const ViewerOptions& options);
static GLuint loadFaces(const ViewerOptions& options);
static GLuint loadFacesFrom(const std::string& path);
// How a picture given by --faces or dropped later is made into faces.
static facesource::PictureSettings pictureSettings;
#ifndef __EMSCRIPTEN__
static int saveScreenshot(const std::string& fileName, int frames);
#endif
static void drawFrame();
static void applyDrawMode();
static void meshChanged();
static void refreshViews();
static void releaseViews();
static void showViewInfo(float y);
static std::array<ComparisonPanel, PROJECTION_COUNT> comparisonLayout();
static bool replaceCubemap(GLuint id);
#ifdef __EMSCRIPTEN__
static void tellPage();
// Where reset view takes the camera: the start values, with the options.
static float startDistance, startAngleX, startAngleY;
#endif

int main(int argc, char** argv)
{
    const ParsedViewerOptions parsed = parseViewerOptions({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        std::cerr << argv[0] << ": " << parsed.error << "\nTry '" << argv[0] << " --help'."
                  << std::endl;
        return 2;
    }
    const ViewerOptions& options = parsed.options;
    if (options.help) {
        std::cout << viewerUsage(argv[0]);
        return 0;
    }

    applyMeshOptions(options);
    initSharedMem();
    applyViewOptions(options);
#ifdef __EMSCRIPTEN__
    startDistance = cameraDistance;
    startAngleX = cameraAngleX;
    startAngleY = cameraAngleY;
#endif

    glfwInit(); // a failure shows up as a failed window creation below
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
#ifdef __EMSCRIPTEN__
    // The clear colour's alpha is 0: a canvas with an alpha channel would let the page show
    // through.
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
#endif
    if (options.screenshot)
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE); // nothing to look at or click on

    window = glfwCreateWindow(windowWidth, windowHeight, argv[0], nullptr, nullptr);
    if (!window) {
        std::cout << "[ERROR] Failed to create GLFW window" << std::endl;
        glfwTerminate();
        return 1;
    }

    // Kept from here on and refreshed by the framebuffer-size callback.
    readWindowSizes();
    std::cout << "GLFW window is created: " << windowWidth << "x" << windowHeight
              << " (Framebuffer: " << fbWidth << "x" << fbHeight << ")" << std::endl;

    glfwMakeContextCurrent(window);
#ifndef __EMSCRIPTEN__
    if (!gladLoadGL(glfwGetProcAddress)) {
        // Nothing can be drawn without the entry points; say so instead of crashing in the loop.
        std::cout << "[ERROR] Failed to load OpenGL functions" << std::endl;
        glfwTerminate();
        return 1;
    }
#endif

    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    initGL();
    if (options.drawMode)
        applyDrawMode();
    checkGlError("initGL");
    initGLSL();
    checkGlError("initGLSL");
    initVBO();
    refreshViews();
    checkGlError("initVBO");
    bmFont.loadFont(fontCourier20, bitmapCourier20);
    checkGlError("loadFont");

#ifdef __EMSCRIPTEN__
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, pageResized);
#else
    glfwSetFramebufferSizeCallback(window, framebufferSizeCallback);
#endif
    glfwSetKeyCallback(window, keyCallback);
    glfwSetMouseButtonCallback(window, mouseButtonCallback);
    glfwSetCursorPosCallback(window, cursorPosCallback);
#ifndef __EMSCRIPTEN__
    glfwSetDropCallback(window, dropCallback);
#endif
    glfwSetErrorCallback(errorCallback);

    texId = loadFaces(options);
    if (texId)
        std::cout << "Loaded a cubemap texture" << std::endl;
    checkGlError("loadCubemap");

    toPerspective();
    checkGlError("toPerspective");

#ifdef __EMSCRIPTEN__
    tellPage();
    // The browser calls runFrame once per displayed frame, already in step with the display, and
    // main does not return: the page lives on until Escape ends the loop in runFrame.
    emscripten_set_main_loop(runFrame, 0, true);
#else
    glfwSwapInterval(1);
    if (options.screenshot)
        return saveScreenshot(*options.screenshot, options.frames);
    while (!glfwWindowShouldClose(window))
        runFrame();
    shutDown();
#endif
    return 0;
}

void runFrame()
{
#ifdef __EMSCRIPTEN__
    if (glfwWindowShouldClose(window)) {
        emscripten_cancel_main_loop();
        shutDown();
        window = nullptr; // the panel's calls find no viewer from here on
        return;
    }
#endif
    const double time = glfwGetTime();
    const double frameTime = time - runTime;
    runTime = time;

    frame(frameTime);
    checkGlError("frame");
    postFrame(frameTime);
    glfwPollEvents();
    checkGlError("input callbacks");
}

// The font outlives main; its GL objects must go while their context still exists.
static void releaseFontAndTerminate()
{
    bmFont.release();
    glfwTerminate();
}

void shutDown()
{
    releaseFontAndTerminate();
    std::cout << "Terminate program" << std::endl;
}

// The mesh options go in before initSharedMem, which prints the sphere's parameters. Each
// setter rebuilds the mesh, so the subdivision, which can make it large, comes last.
static void applyMeshOptions(const ViewerOptions& options)
{
    if (options.smooth)
        sphere.setSmooth(*options.smooth);
    if (options.radius)
        sphere.setRadius(*options.radius);
    if (options.projection)
        sphere.setProjection(*options.projection);
    if (options.subdivision) {
        subdivision = *options.subdivision; // Space counts on from here
        sphere.setSubdivision(subdivision);
    }
}

// After initSharedMem, which resets what these set.
static void applyViewOptions(const ViewerOptions& options)
{
    cameraDistance = options.distance.value_or(cameraDistance);
    cameraAngleX = options.angleX.value_or(cameraAngleX);
    cameraAngleY = options.angleY.value_or(cameraAngleY);
    cubemapMode = options.cubemapMode.value_or(cubemapMode);
    drawMode = options.drawMode.value_or(drawMode);
    windowWidth = options.windowWidth.value_or(windowWidth);
    windowHeight = options.windowHeight.value_or(windowHeight);
    areaView = options.areaView;
    comparisonView = options.comparison;
    pictureSettings.frontLongitude = options.frontLongitude.value_or(0);
    pictureSettings.faceSize = options.faceSize.value_or(0);
}

// The six faces found by --faces, or those named after "earth_cubemap.bmp".
static GLuint loadFaces(const ViewerOptions& options)
{
    if (!options.faces)
        return loadCubemap((std::string(faceset::DEFAULT_FACE_PREFIX) + ".bmp").c_str());
    return loadFacesFrom(*options.faces);
}

// The cube map of a picture, a folder or a prefix, as --faces names them; 0 on failure.
static GLuint loadFacesFrom(const std::string& path)
{
    if (facesource::isPicture(path))
        return loadCubemapPicture(path);
    const faceset::FaceFiles files = faceset::findFaceSet(path);
    if (!files.error.empty()) {
        std::cout << "[ERROR] " << files.error << std::endl;
        return 0;
    }
    return loadCubemapFaces(files.paths);
}

#ifndef __EMSCRIPTEN__
// Draws `frames` frames, reads the last one back before it is shown and writes it as a PNG.
// Exit status 0 when the file is written, 1 when it is not or there is no cube map to show.
static int saveScreenshot(const std::string& fileName, int frames)
{
    std::vector<unsigned char> pixels;
    if (texId) {
        for (int i = 1; i < frames; ++i)
            runFrame();
        drawFrame();
        pixels.resize(size_t(fbWidth) * fbHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, fbWidth, fbHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glfwSwapBuffers(window);
        checkGlError("screenshot");
    }
    releaseFontAndTerminate();

    std::string error = "no cube map"; // its reason is printed already
    if (texId) {
        Image::Bmp::flipImage(pixels.data(), fbWidth, fbHeight, 3); // GL reads bottom-up
        if (writePngFile(fileName, fbWidth, fbHeight, 3, pixels.data(), error)) {
            std::cout << "Saved " << fileName << " (" << fbWidth << "x" << fbHeight << ")"
                      << std::endl;
            return 0;
        }
    }
    std::cout << "[ERROR] Failed to save " << fileName << ": " << error << std::endl;
    return 1;
}
#endif

///////////////////////////////////////////////////////////////////////////////
// reset the shared state and print the sphere's parameters
///////////////////////////////////////////////////////////////////////////////
bool initSharedMem()
{
    windowWidth = windowHeight = 800;
    fbWidth = fbHeight = 800;
    runTime = 0.0;
    mouseLeftDown = mouseRightDown = mouseMiddleDown = false;
    mouseX = mouseY = 0.0;
    cameraAngleX = cameraAngleY = 0.0f;
    cameraDistance = 3.0f;
    drawMode = 0;
    cubemapMode = 1;
    vboId = iboId = vaoId = 0;
    texId = 0;

    sphere.printSelf();
    std::cout << std::endl;
    return true;
}

///////////////////////////////////////////////////////////////////////////////
// release the sphere's GL objects and the cube map (the Escape key)
///////////////////////////////////////////////////////////////////////////////
void clearSharedMem()
{
    releaseViews(); // before the sphere's vertex array, whose colour attribute they detach
    if (vboId) {
        glDeleteBuffers(1, &vboId);
        vboId = 0;
    }
    if (iboId) {
        glDeleteBuffers(1, &iboId);
        iboId = 0;
    }
    if (lineIboId) {
        glDeleteBuffers(1, &lineIboId);
        lineIboId = 0;
    }
    if (vaoId) {
        glDeleteVertexArrays(1, &vaoId);
        vaoId = 0;
    }
    if (texId) {
        glDeleteTextures(1, &texId);
        texId = 0;
    }
}

void errorCallback(int error, const char* description)
{
    (void)error;
    std::cout << "[ERROR]: " << description << std::endl;
}

#ifdef __EMSCRIPTEN__
// The page's canvas fills the browser window: its CSS size is the window's and its drawing buffer
// has the device's pixels, as a desktop framebuffer has on a hi-DPI screen. The browser's GLFW
// knows neither, so the sizes are set and kept here.
void readWindowSizes()
{
    windowWidth = EM_ASM_INT({ return window.innerWidth; });
    windowHeight = EM_ASM_INT({ return window.innerHeight; });
    const double ratio = emscripten_get_device_pixel_ratio();
    fbWidth = int(std::lround(windowWidth * ratio));
    fbHeight = int(std::lround(windowHeight * ratio));
    EM_ASM(
        {
            Module.canvas.width = $0;
            Module.canvas.height = $1;
        },
        fbWidth, fbHeight);
}

EM_BOOL pageResized(int, const EmscriptenUiEvent*, void*)
{
    if (!window)
        return EM_FALSE; // Escape has released the GL objects
    readWindowSizes();
    sizesChanged();
    return EM_FALSE;
}

// The browser's GLFW reports the cursor in the canvas's own pixels; the viewer works in window
// units, which are CSS pixels there.
static void toWindowUnits(double& x, double& y)
{
    x *= double(windowWidth) / fbWidth;
    y *= double(windowHeight) / fbHeight;
}
#else
// Each query is a round trip to the window system, so the sizes are read at start-up and on
// resize events only, and every frame uses the kept values.
void readWindowSizes()
{
    glfwGetWindowSize(window, &windowWidth, &windowHeight);
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
}

static void toWindowUnits(double&, double&) {}

// The event's own sizes are not used: the sizes are read back from GLFW.
void framebufferSizeCallback(GLFWwindow*, int, int)
{
    readWindowSizes();
    sizesChanged();
}
#endif

void sizesChanged()
{
    toPerspective();
    std::cout << "Framebuffer resized: " << fbWidth << "x" << fbHeight
              << " (Window: " << windowWidth << "x" << windowHeight << ")" << std::endl;
}

// Sets the viewport from the kept sizes; returns false for a minimised (zero-sized) window, in
// which case the viewport and projection keep their previous, finite values.
static bool applyViewport()
{
    if (windowWidth <= 0 || windowHeight <= 0 || fbWidth <= 0 || fbHeight <= 0)
        return false;
    glViewport(0, 0, fbWidth, fbHeight);
    return true;
}

///////////////////////////////////////////////////////////////////////////////
// perspective projection: vertical fov 40 degrees, near 0.1, far 100
///////////////////////////////////////////////////////////////////////////////
void toPerspective()
{
    if (!applyViewport())
        return;

    matrixProjection = viewerPerspective((float)windowWidth / windowHeight);
}

///////////////////////////////////////////////////////////////////////////////
// orthographic projection of the window in screen units, origin at the lower left
///////////////////////////////////////////////////////////////////////////////
void toOrtho()
{
    if (!applyViewport())
        return;

    matrixProjection = Matrix4(2.0f / windowWidth, 0, 0, 0,  //
                               0, 2.0f / windowHeight, 0, 0, //
                               0, 0, -1, 0,                  //
                               -1, -1, 0, 1);
}

void postFrame(double frameTime)
{
    static int frameCount = 0;
    static double elapsedTime = 0.0;

    elapsedTime += frameTime;
    ++frameCount;
    if (elapsedTime > 1.0) {
        frameCount = 0;
        elapsedTime = 0.0;
    }
}

///////////////////////////////////////////////////////////////////////////////
// The debug build reports every pending GL error with where it was found; the normal build
// queries none.
///////////////////////////////////////////////////////////////////////////////
#if CUBESPHERE_GL_DEBUG
void checkGlError(const char* where)
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        std::cout << "[ERROR] OpenGL error 0x" << std::hex << std::setw(4) << std::setfill('0')
                  << error << std::dec << std::setfill(' ') << " after " << where << std::endl;
}
#else
void checkGlError(const char*) {}
#endif

///////////////////////////////////////////////////////////////////////////////
// fixed GL state and the scene shader
///////////////////////////////////////////////////////////////////////////////
void initGL()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
#ifdef __EMSCRIPTEN__
    glClearDepthf(1.0f);
#else
    glClearDepth(1.0f);
#endif
    glDepthFunc(GL_LEQUAL);
}

static void uploadConstantUniforms()
{
    const float lightPosition[] = {0, 0, 1, 0}; // directional, from the viewer's side
    const float lightAmbient[] = {0.5f, 0.5f, 0.5f, 1};
    const float lightDiffuse[] = {0.7f, 0.7f, 0.7f, 1};
    const float lightSpecular[] = {1, 1, 1, 1};
    const float materialAmbient[] = {0.5f, 0.5f, 0.5f, 1};
    const float materialDiffuse[] = {0.7f, 0.7f, 0.7f, 1};
    const float materialSpecular[] = {0.4f, 0.4f, 0.4f, 1};

    glUniform4fv(uniformLightPosition, 1, lightPosition);
    glUniform4fv(uniformLightAmbient, 1, lightAmbient);
    glUniform4fv(uniformLightDiffuse, 1, lightDiffuse);
    glUniform4fv(uniformLightSpecular, 1, lightSpecular);
    glUniform4fv(uniformMaterialAmbient, 1, materialAmbient);
    glUniform4fv(uniformMaterialDiffuse, 1, materialDiffuse);
    glUniform4fv(uniformMaterialSpecular, 1, materialSpecular);
    glUniform1f(uniformMaterialShininess, 16.0f);
    glUniform1i(uniformCubemap, 0); // texture unit 0
    glUniform1i(uniformCubemapMode, cubemapMode);
}

///////////////////////////////////////////////////////////////////////////////
// build the scene program; true when it linked
///////////////////////////////////////////////////////////////////////////////
bool initGLSL()
{
    progId = compileAndLinkProgram(vsSource2, fsSource2);
    glUseProgram(progId);

    uniformMatrixModelView = glGetUniformLocation(progId, "matrixModelView");
    uniformMatrixModelViewProjection = glGetUniformLocation(progId, "matrixModelViewProjection");
    uniformMatrixNormal = glGetUniformLocation(progId, "matrixNormal");
    uniformLightPosition = glGetUniformLocation(progId, "lightPosition");
    uniformLightAmbient = glGetUniformLocation(progId, "lightAmbient");
    uniformLightDiffuse = glGetUniformLocation(progId, "lightDiffuse");
    uniformLightSpecular = glGetUniformLocation(progId, "lightSpecular");
    uniformMaterialAmbient = glGetUniformLocation(progId, "materialAmbient");
    uniformMaterialDiffuse = glGetUniformLocation(progId, "materialDiffuse");
    uniformMaterialSpecular = glGetUniformLocation(progId, "materialSpecular");
    uniformMaterialShininess = glGetUniformLocation(progId, "materialShininess");
    uniformCubemap = glGetUniformLocation(progId, "map0");
    uniformCubemapMode = glGetUniformLocation(progId, "cubemapMode");
    uniformAreaView = glGetUniformLocation(progId, "areaView");
    uploadConstantUniforms();

    glUseProgram(0);

    if (!programLinked(progId))
        return false;
    std::cout << "GLSL Shader program link status is okay" << std::endl;
    return true;
}

///////////////////////////////////////////////////////////////////////////////
// mesh upload and frame drawing
///////////////////////////////////////////////////////////////////////////////
// Creates the sphere's vertex array and buffers on the first call and refills the buffers from
// the current mesh on every call.
#ifdef __EMSCRIPTEN__
// The grid lines, for the wireframe that WebGL cannot draw as a polygon mode.
static void uploadLineIndices()
{
    if (!lineIboId)
        glGenBuffers(1, &lineIboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIboId);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sphere.getLineIndexSize(), sphere.getLineIndices(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
#endif

// Points the bound vertex array's position, normal and texture-coordinate attributes at the
// bound array buffer, which holds a mesh's interleaved array.
static void setMeshAttributes(GLsizei stride)
{
    glEnableVertexAttribArray(attribVertexPosition);
    glEnableVertexAttribArray(attribVertexNormal);
    glEnableVertexAttribArray(attribVertexTexCoord);
    glVertexAttribPointer(attribVertexPosition, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glVertexAttribPointer(attribVertexNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          (void*)(3 * sizeof(float)));
    glVertexAttribPointer(attribVertexTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          (void*)(6 * sizeof(float)));
}

void initVBO()
{
    if (!vaoId)
        glGenVertexArrays(1, &vaoId);
    glBindVertexArray(vaoId);

    if (!vboId)
        glGenBuffers(1, &vboId);
    glBindBuffer(GL_ARRAY_BUFFER, vboId);
    glBufferData(GL_ARRAY_BUFFER, sphere.getInterleavedVertexSize(),
                 sphere.getInterleavedVertices(), GL_STATIC_DRAW);

    if (!iboId)
        glGenBuffers(1, &iboId);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId); // recorded in the bound vertex array
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexSize(), sphere.getIndices(),
                 GL_STATIC_DRAW);

    setMeshAttributes(sphere.getInterleavedStride());

    // the vertex array first, so that it keeps its index buffer
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
#ifdef __EMSCRIPTEN__
    uploadLineIndices();
#endif

    std::cout << "VBO and VAO are initialized" << std::endl;
}

// The view matrix is T(0, 0, -cameraDistance) * Rx(cameraAngleX) * Ry(cameraAngleY): the sphere
// turns about its own Y axis, then about the eye's X axis.
static Matrix4 cameraView()
{
    Matrix4 view;
    view.rotateY(cameraAngleY);
    view.rotateX(cameraAngleX);
    view.translate(0, 0, -cameraDistance);
    return view;
}

// The view holds rotations and a translation only, so its rotation part transforms normals.
static Matrix4 normalMatrixOf(const Matrix4& modelView)
{
    Matrix4 normal = modelView;
    normal[12] = normal[13] = normal[14] = 0;
    normal[15] = 1;
    return normal;
}

#ifdef __EMSCRIPTEN__
// WebGL has no polygon mode: the wireframe is the grid lines, the points are every vertex the
// triangles use, drawn as points (their size is set in the vertex shader).
static void drawSphere()
{
    if (drawMode == 1) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIboId);
        glDrawElements(GL_LINES, sphere.getLineIndexCount(), GL_UNSIGNED_INT, (void*)0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId); // the vertex array's own again
        return;
    }
    const GLenum primitive = drawMode == 2 ? GL_POINTS : GL_TRIANGLES;
    glDrawElements(primitive, sphere.getIndexCount(), GL_UNSIGNED_INT, (void*)0);
}
#else
// The polygon mode set by applyDrawMode chooses filled, lines or points.
static void drawSphere()
{
    glDrawElements(GL_TRIANGLES, sphere.getIndexCount(), GL_UNSIGNED_INT, (void*)0);
}
#endif

// Draws one frame and shows it; the frame time is not used.
void frame(double)
{
    drawFrame();
    glfwSwapBuffers(window);
}

// Draws the mesh of vertex array `vao` with the camera and the given projection.
static void drawScene(const Matrix4& projection, GLuint vao)
{
    const Matrix4 matrixView = cameraView();
    const Matrix4 matrixModel;

    glUseProgram(progId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texId);

    matrixModelView = matrixView * matrixModel;
    const Matrix4 matrixModelViewProjection = projection * matrixModelView;
    const Matrix4 matrixNormal = normalMatrixOf(matrixModelView);

    glUniformMatrix4fv(uniformMatrixModelView, 1, GL_FALSE, matrixModelView.get());
    glUniformMatrix4fv(uniformMatrixModelViewProjection, 1, GL_FALSE,
                       matrixModelViewProjection.get());
    glUniformMatrix4fv(uniformMatrixNormal, 1, GL_FALSE, matrixNormal.get());
    glUniform1i(uniformCubemapMode, cubemapMode);
    glUniform1i(uniformAreaView, areaView);

    glBindVertexArray(vao);
    drawSphere();

    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

// The five mappings side by side, each in its own viewport, all with the same camera. The
// overlay sets the whole window's viewport again.
static void drawComparison()
{
    const std::array<ComparisonPanel, PROJECTION_COUNT> panels = comparisonLayout();
    for (size_t k = 0; k < PROJECTION_COUNT; ++k) {
        const Rect panel =
            scaledRect(panels[k].viewport, windowWidth, windowHeight, fbWidth, fbHeight);
        if (panel.width <= 0 || panel.height <= 0)
            continue;
        glViewport(panel.x, panel.y, panel.width, panel.height);
        const GLuint vao = PROJECTIONS[k] == sphere.getProjection() ? vaoId : panelMeshes[k].vao;
        drawScene(panelPerspective(float(panel.width) / panel.height), vao);
    }
}

static void drawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (comparisonView)
        drawComparison();
    else
        drawScene(matrixProjection, vaoId);
    showInfo();
}

///////////////////////////////////////////////////////////////////////////////
// keyboard and mouse
///////////////////////////////////////////////////////////////////////////////
// Sets the polygon mode, depth test and culling for drawMode 0 filled, 1 wireframe, 2 points.
// Wireframe and points show the far side, so the depth test and culling go off with them.
// In a browser, drawSphere chooses the primitive instead of a polygon mode.
static void setPolygonMode()
{
#ifndef __EMSCRIPTEN__
    const GLenum modes[] = {GL_FILL, GL_LINE, GL_POINT};
    glPolygonMode(GL_FRONT_AND_BACK, modes[drawMode]);
#endif
}

static void applyDrawMode()
{
    setPolygonMode();
    if (drawMode == 0) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// Only presses count: a held key's repeats and the releases do nothing.
void keyCallback(GLFWwindow*, int key, int, int action, int)
{
    if (action != GLFW_PRESS)
        return;

    switch (key) {
    case GLFW_KEY_ESCAPE:
        clearSharedMem();
        glfwSetWindowShouldClose(window, 1);
        break;
    case GLFW_KEY_SPACE:
        // counts on from whatever subdivision holds: 40 becomes 6, then 0, 1, 2, ...
        subdivision = (subdivision + 1) % 7;
        sphere.setSubdivision(subdivision);
        meshChanged();
        break;
    case GLFW_KEY_D:
        drawMode = (drawMode + 1) % 3;
        applyDrawMode();
        break;
    case GLFW_KEY_M:
        if (++cubemapMode > 3)
            cubemapMode = 1;
        break;
    case GLFW_KEY_S:
        sphere.setSmooth(!sphere.getSmooth());
        meshChanged();
        break;
    case GLFW_KEY_P:
        sphere.setProjection(nextProjection(sphere.getProjection()));
        meshChanged();
        break;
    case GLFW_KEY_A:
        areaView = !areaView;
        refreshViews();
        break;
    case GLFW_KEY_C:
        comparisonView = !comparisonView;
        refreshViews();
        break;
    default: break;
    }
#ifdef __EMSCRIPTEN__
    tellPage();
#endif
}

void mouseButtonCallback(GLFWwindow*, int button, int action, int)
{
    // a drag starts from the press position
    glfwGetCursorPos(window, &mouseX, &mouseY);
    toWindowUnits(mouseX, mouseY);

    if (action != GLFW_PRESS && action != GLFW_RELEASE)
        return;
    const bool down = action == GLFW_PRESS;
    if (button == GLFW_MOUSE_BUTTON_LEFT)
        mouseLeftDown = down;
    else if (button == GLFW_MOUSE_BUTTON_RIGHT)
        mouseRightDown = down;
    else if (button == GLFW_MOUSE_BUTTON_MIDDLE)
        mouseMiddleDown = down;
}

// Left drag orbits one degree per screen unit; right drag zooms 0.2 units per screen unit (down
// comes closer). With both held, the rotation has already taken up the vertical movement, so
// there is nothing left to zoom. Nothing is clamped.
void cursorPosCallback(GLFWwindow*, double x, double y)
{
    toWindowUnits(x, y);
    if (mouseLeftDown) {
        cameraAngleY += float(x - mouseX);
        cameraAngleX += float(y - mouseY);
        mouseX = x;
        mouseY = y;
    }
    if (mouseRightDown) {
        cameraDistance -= float(y - mouseY) * 0.2f;
        mouseY = y;
    }
}

// Files dropped onto the window: one picture, folder or prefix as --faces takes it, or the six
// files of a face set. The new cube map replaces the current one only once it is made.
void dropCallback(GLFWwindow*, int count, const char** paths)
{
    const facesource::DroppedFaces dropped = facesource::planDrop({paths, paths + count});
    GLuint id = 0;
    if (!dropped.error.empty())
        std::cout << "[ERROR] " << dropped.error << std::endl;
    else if (!dropped.facesPath.empty())
        id = loadFacesFrom(dropped.facesPath);
    else
        id = loadCubemapFaces(dropped.files);
    replaceCubemap(id);
}

// The new cube map `id` in place of the current one; 0 keeps the current one. True when
// replaced.
static bool replaceCubemap(GLuint id)
{
    if (!id) {
        std::cout << "Kept the current cube map" << std::endl;
        return false;
    }
    glDeleteTextures(1, &texId);
    texId = id;
    std::cout << "Loaded a cubemap texture" << std::endl;
    return true;
}

///////////////////////////////////////////////////////////////////////////////
// cube-map and texture loading
///////////////////////////////////////////////////////////////////////////////
// Pixel format for a channel count, 0 when unsupported. The core profile has no luminance:
// grey images go up as one red channel that setGreySwizzle reads as grey.
static GLenum formatForChannels(int channels)
{
    switch (channels) {
    case 1: return GL_RED;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return 0;
    }
}

// (red, red, red, 1): what a luminance texture gave. WebGL has no swizzle; there uploadImage
// widens the grey to RGB instead.
static void setGreySwizzle(GLenum target)
{
#ifdef __EMSCRIPTEN__
    (void)target;
#else
    const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
}

// Uploads level 0 of `target` from tightly packed rows: rows that are not a multiple of 4 bytes
// go up with an unpack alignment of 1; the previous alignment is restored.
static void uploadPixels(GLenum target, int width, int height, GLenum format,
                         const unsigned char* pixels)
{
    const int channels = format == GL_RED ? 1 : format == GL_RGB ? 3 : 4;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    if (width * channels % 4 != 0)
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

static void uploadImage(GLenum target, const faceset::FaceImage& image)
{
    const GLenum format = formatForChannels(image.channels);
#ifdef __EMSCRIPTEN__
    if (format == GL_RED) {
        const std::vector<unsigned char> rgb =
            greyToRgb(image.pixels.data(), size_t(image.width) * image.height);
        uploadPixels(target, image.width, image.height, GL_RGB, rgb.data());
        return;
    }
#endif
    uploadPixels(target, image.width, image.height, format, image.pixels.data());
}

///////////////////////////////////////////////////////////////////////////////
// the cube map from six faces named after fileName: "earth_cubemap.bmp" reads
// earth_cubemap0.bmp (+X) to earth_cubemap5.bmp (-Z)
///////////////////////////////////////////////////////////////////////////////
GLuint loadCubemap(const char* fileName)
{
    const std::string name = fileName;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        std::cout << "Incorrect file name (no extension)" << std::endl;
        return 0;
    }
    const std::string base = name.substr(0, dot), extension = name.substr(dot);
    faceset::FacePaths paths;
    for (int k = 0; k < faceset::FACE_COUNT; ++k)
        paths[k] = base + std::to_string(k) + extension;
    return loadCubemapFaces(paths);
}

// Reads the faces in order up to the first that fails, which is reported alone.
static bool readFaces(const faceset::FacePaths& paths,
                      std::array<faceset::FaceImage, faceset::FACE_COUNT>& faces)
{
    for (int k = 0; k < faceset::FACE_COUNT; ++k) {
        faces[k] = faceset::loadFaceImage(paths[k]);
        if (!faces[k].note.empty())
            std::cout << faces[k].note << std::endl;
        if (faces[k].status == faceset::FaceStatus::Unreadable) {
            std::cout << "Failed to open " << paths[k] << std::endl;
            // A file that is there but is no picture we read (another format, corrupt, too
            // large) says why; a missing one is said by the line above.
            if (std::filesystem::exists(paths[k]))
                std::cout << "[ERROR] " << faces[k].error << std::endl;
            return false;
        }
        if (faces[k].status == faceset::FaceStatus::UnsupportedFormat) {
            std::cout << "Not supported bitmap format" << std::endl;
            return false;
        }
    }
    return true;
}

static int largestCubeMap()
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxSize);
    return maxSize;
}

// GL would take faces of different sizes or shapes without a word and leave the cube map
// incomplete (black), so every face is checked first and each bad one named.
static bool facesFit(const std::array<faceset::FaceImage, faceset::FACE_COUNT>& faces,
                     const faceset::FacePaths& paths)
{
    const std::vector<std::string> problems = faceset::checkFaceSet(faces, paths, largestCubeMap());
    for (const std::string& problem : problems)
        std::cout << "[ERROR] Bad cube-map " << problem << std::endl;
    return problems.empty();
}

// The cube map of six checked faces in face order (+X, -X, +Y, -Y, +Z, -Z).
static GLuint uploadCubemap(const std::array<faceset::FaceImage, faceset::FACE_COUNT>& faces)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_CUBE_MAP, id);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (faces[0].channels == 1) // all faces have face +X's channel count
        setGreySwizzle(GL_TEXTURE_CUBE_MAP);
    for (int k = 0; k < faceset::FACE_COUNT; ++k)
        uploadImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + k, faces[k]);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return id;
}

// The cube map from six face files in face order; 0 on failure.
GLuint loadCubemapFaces(const faceset::FacePaths& paths)
{
    std::array<faceset::FaceImage, faceset::FACE_COUNT> faces;
    if (!readFaces(paths, faces) || !facesFit(faces, paths))
        return 0;
    return uploadCubemap(faces);
}

// The cube map made of one longitude-latitude picture, at most as large as the driver takes;
// 0 on failure.
GLuint loadCubemapPicture(const std::string& path)
{
    facesource::PictureSettings settings = pictureSettings;
    settings.maxFaceSize = std::min(settings.maxFaceSize, largestCubeMap());
    const facesource::MadeFaces made = facesource::facesFromPicture(path, settings);
    if (!made.note.empty())
        std::cout << made.note << std::endl;
    if (!made.error.empty()) {
        std::cout << "[ERROR] Failed to read " << made.error << std::endl;
        return 0;
    }
    std::cout << made.report << std::endl;
    return uploadCubemap(made.faces);
}

///////////////////////////////////////////////////////////////////////////////
// a mipmapped 2D texture from one image file (BMP, PNG or JPEG); wrap: repeat, otherwise clamp
// to the edge. Leaves the texture bound.
///////////////////////////////////////////////////////////////////////////////
GLuint loadTexture(const char* fileName, bool wrap)
{
    const faceset::FaceImage image = faceset::loadFaceImage(fileName);
    if (image.status != faceset::FaceStatus::Loaded)
        return 0;

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrapMode = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    if (image.channels == 1)
        setGreySwizzle(GL_TEXTURE_2D);
    uploadImage(GL_TEXTURE_2D, image);
    glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

///////////////////////////////////////////////////////////////////////////////
// information overlay
///////////////////////////////////////////////////////////////////////////////
// The sphere's parameters and the cube-map mode top left, the hint at the bottom, the frame
// rate top right, all in window coordinates.
void showInfo()
{
    toOrtho();
    bmFont.setWindowSize(windowWidth, windowHeight);

    // The first line's glyph tops reach the window's top edge.
    float y = windowHeight - bmFont.getBase();
    bmFont.setColor(1, 1, 1, 1);
    for (const std::string& line : sphereInfoLines(sphere, cubemapMode)) {
        bmFont.drawText(1, y, line.c_str());
        y -= bmFont.getLineHeight();
    }
    showViewInfo(y);
    bmFont.drawText(1, 1, OVERLAY_HINT);
    showFPS();
    toPerspective();
}

// The frame rate over at least one second, right-aligned in yellow on the top line.
void showFPS()
{
    static Timer timer;
    static std::string fps = "0.0 FPS";
    static int count = 0;

    ++count;
    const double elapsed = timer.getElapsedTime();
    if (elapsed >= 1.0) {
        std::ostringstream text;
        text << std::fixed << std::setprecision(1) << count / elapsed << " FPS";
        fps = text.str();
        count = 0;
        timer.start();
    }

    const int width = bmFont.getTextWidth(fps.c_str());
    bmFont.setColor(1, 1, 0, 1);
    bmFont.drawText(windowWidth - width - 1, windowHeight - bmFont.getBase(), fps.c_str());
}

///////////////////////////////////////////////////////////////////////////////
// the mapping views: the area view (A), the comparison view (C) and their overlay
///////////////////////////////////////////////////////////////////////////////
// After each rebuild of the sphere (Space, S, P): its buffers, then what the views draw from it.
static void meshChanged()
{
    initVBO();
    refreshViews();
}

// Fills `colourVbo` (made when 0) with the area colours of `mesh` and points the colour
// attribute of `vao`, which holds that mesh, at it.
static void uploadAreaColours(GLuint vao, GLuint& colourVbo, const Cubesphere& mesh)
{
    const VertexColours colours =
        areaVertexColours(mesh, cellMetrics.get(mesh.getProjection(), mesh.getSubdivision(), true));
    glBindVertexArray(vao);
    if (!colourVbo)
        glGenBuffers(1, &colourVbo);
    glBindBuffer(GL_ARRAY_BUFFER, colourVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colours.size()), colours.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(attribVertexColour);
    glVertexAttribPointer(attribVertexColour, 3, GL_UNSIGNED_BYTE, GL_TRUE, 4, (void*)0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static void releaseAreaColours(GLuint vao, GLuint& colourVbo)
{
    if (!colourVbo)
        return;
    glBindVertexArray(vao);
    glDisableVertexAttribArray(attribVertexColour);
    glBindVertexArray(0);
    glDeleteBuffers(1, &colourVbo);
    colourVbo = 0;
}

// A panel's own vertex array and vertex buffer for `mesh`, with the sphere's index buffer.
static void uploadPanel(PanelMesh& panel, const Cubesphere& mesh)
{
    glGenVertexArrays(1, &panel.vao);
    glBindVertexArray(panel.vao);
    glGenBuffers(1, &panel.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, panel.vbo);
    glBufferData(GL_ARRAY_BUFFER, mesh.getInterleavedVertexSize(), mesh.getInterleavedVertices(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboId);
    setMeshAttributes(mesh.getInterleavedStride());
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (areaView)
        uploadAreaColours(panel.vao, panel.colourVbo, mesh);
}

// The other mappings' meshes with the sphere's radius, subdivision and shading. They are built
// one at a time and only their vertex buffers are kept, so that a large subdivision holds one
// extra mesh on the CPU at most.
static void buildPanels()
{
    for (size_t k = 0; k < PROJECTION_COUNT; ++k) {
        if (PROJECTIONS[k] == sphere.getProjection())
            continue;
        const Cubesphere mesh(sphere.getRadius(), sphere.getSubdivision(), sphere.getSmooth(),
                              PROJECTIONS[k]);
        uploadPanel(panelMeshes[k], mesh);
    }
}

static void releasePanels()
{
    for (PanelMesh& panel : panelMeshes) {
        releaseAreaColours(panel.vao, panel.colourVbo);
        if (panel.vbo)
            glDeleteBuffers(1, &panel.vbo);
        if (panel.vao)
            glDeleteVertexArrays(1, &panel.vao);
        panel = {};
    }
}

// Brings the views' buffers and the kept metrics in line with the mesh and the view switches:
// after each rebuild and each A or C, never per frame. Only the ratios are kept for the
// overlay.
static void refreshViews()
{
    for (Projection projection : PROJECTIONS) {
        const bool shown = projection == sphere.getProjection() &&
                           showsProjectionLine(projection, areaView, comparisonView);
        if (comparisonView || shown)
            cellMetrics.get(projection, sphere.getSubdivision());
        else
            cellMetrics.release(projection);
    }
    if (areaView)
        uploadAreaColours(vaoId, areaColourVboId, sphere);
    else
        releaseAreaColours(vaoId, areaColourVboId);
    releasePanels();
    if (comparisonView)
        buildPanels();
    cellMetrics.dropAreas();
}

// The colour bar's program, vertex array and buffer, made when the area view first shows it.
static void createColourBar()
{
    colourBarProgId = compileAndLinkProgram(vsColourBar, fsColourBar);
    uniformColourBarProjection = glGetUniformLocation(colourBarProgId, "matrixProjection");
    glGenVertexArrays(1, &colourBarVaoId);
    glBindVertexArray(colourBarVaoId);
    glGenBuffers(1, &colourBarVboId);
    glBindBuffer(GL_ARRAY_BUFFER, colourBarVboId);
    const GLsizei stride = 5 * sizeof(float); // x, y, r, g, b
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(2 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static void releaseViews()
{
    releaseAreaColours(vaoId, areaColourVboId);
    releasePanels();
    if (colourBarVboId)
        glDeleteBuffers(1, &colourBarVboId);
    if (colourBarVaoId)
        glDeleteVertexArrays(1, &colourBarVaoId);
    if (colourBarProgId)
        glDeleteProgram(colourBarProgId);
    colourBarVboId = colourBarVaoId = colourBarProgId = 0;
}

// The colour map's stops as a strip in window coordinates, filled whatever the draw style.
static void drawColourBar(const Rect& bar)
{
    if (!colourBarProgId)
        createColourBar();
    const std::vector<float> vertices = colourBarVertices(bar);
    glUseProgram(colourBarProgId);
    glUniformMatrix4fv(uniformColourBarProjection, 1, GL_FALSE, matrixProjection.get());
    glBindVertexArray(colourBarVaoId);
    glBindBuffer(GL_ARRAY_BUFFER, colourBarVboId);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_DYNAMIC_DRAW);
#ifndef __EMSCRIPTEN__
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
#endif
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertices.size() / 5));
    setPolygonMode();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

// The comparison panels in window pixels, clear of the overlay's lines: the parameters and
// the mapping's line, which the comparison view always shows.
static std::array<ComparisonPanel, PROJECTION_COUNT> comparisonLayout()
{
    const OverlayLines text{int(sphereInfoLines(sphere, cubemapMode).size()) + 1,
                            bmFont.getLineHeight(), bmFont.getBase()};
    return comparisonPanels(windowWidth, windowHeight, text);
}

// Each panel's name and ratios under its sphere.
static void drawPanelLabels()
{
    const std::array<ComparisonPanel, PROJECTION_COUNT> panels = comparisonLayout();
    const int lineHeight = bmFont.getLineHeight();
    for (size_t k = 0; k < PROJECTION_COUNT; ++k) {
        const Projection projection = PROJECTIONS[k];
        const std::vector<std::string> lines =
            panelLabelLines(projection, cellMetrics.get(projection, sphere.getSubdivision()));
        float y = float(panels[k].labelY);
        for (const std::string& line : lines) {
            bmFont.drawText(float(panels[k].labelX), y, line.c_str());
            y -= lineHeight;
        }
    }
}

// The overlay's part for the mapping views, in white: the mapping's line at `y` under the
// parameters, the comparison panels' labels and the area view's colour bar with its scale.
static void showViewInfo(float y)
{
    const Projection projection = sphere.getProjection();
    if (!showsProjectionLine(projection, areaView, comparisonView))
        return;
    const CellMetrics& metrics = cellMetrics.get(projection, sphere.getSubdivision());
    bmFont.drawText(1, y, projectionInfoLine(projection, metrics).c_str());
    if (comparisonView)
        drawPanelLabels();
    if (areaView) {
        const ColourBarLayout layout =
            colourBarLayout(windowWidth, windowHeight, bmFont.getTextWidth(AREA_SCALE_TEXT),
                            bmFont.getLineHeight(), bmFont.getBase());
        drawColourBar(layout.bar);
        bmFont.drawText(float(layout.textX), float(layout.textY), AREA_SCALE_TEXT);
    }
}

#ifdef __EMSCRIPTEN__
///////////////////////////////////////////////////////////////////////////////
// the page's panel and the visitor's pictures, which the browser decodes
///////////////////////////////////////////////////////////////////////////////
// What the panel shows, in the options' terms.
static ViewerOptions panelState()
{
    ViewerOptions state;
    state.subdivision = subdivision;
    state.frontLongitude = pictureSettings.frontLongitude;
    state.smooth = sphere.getSmooth();
    state.cubemapMode = cubemapMode;
    state.drawMode = drawMode;
    state.projection = sphere.getProjection();
    state.areaView = areaView;
    state.comparison = comparisonView;
    return state;
}

// Keeps the panel in step after a key or a panel change.
static void tellPage()
{
    EM_ASM(
        {
            if (Module.viewerState)
                Module.viewerState(UTF8ToString($0));
        },
        panelStateJson(panelState()).c_str());
}

// The pictures handed over since the last open, by file name, and the last picture opened, which
// a new front longitude makes into faces again.
static std::vector<std::pair<std::string, faceset::FaceImage>> handedPictures;
static std::optional<std::pair<std::string, faceset::FaceImage>> shownPicture;

static GLuint cubemapOfPicture(const std::string& name, const faceset::FaceImage& picture)
{
    facesource::PictureSettings settings = pictureSettings;
    settings.maxFaceSize = std::min(settings.maxFaceSize, largestCubeMap());
    Timer timer;
    const facesource::MadeFaces made = facesource::facesFromImage(picture, name, settings, timer);
    if (!made.error.empty()) {
        std::cout << "[ERROR] Failed to read " << made.error << std::endl;
        return 0;
    }
    std::cout << made.report << std::endl;
    return uploadCubemap(made.faces);
}

// The six handed pictures as a face set, ordered by their names.
static GLuint cubemapOfHandedFaces(const std::vector<std::string>& names)
{
    const facesource::DroppedFaces dropped = facesource::planDrop(names);
    if (!dropped.error.empty()) {
        std::cout << "[ERROR] " << dropped.error << std::endl;
        return 0;
    }
    std::array<faceset::FaceImage, faceset::FACE_COUNT> faces;
    for (int k = 0; k < faceset::FACE_COUNT; ++k)
        for (auto& [name, image] : handedPictures)
            if (name == dropped.files[k])
                faces[k] = std::move(image);
    return facesFit(faces, dropped.files) ? uploadCubemap(faces) : 0;
}

// The panel's change of one option, "--name=value"; an empty text, or the parser's message.
static std::string applyPanelOption(const std::string& argument)
{
    const ParsedViewerOptions parsed = parseViewerOptions({argument});
    if (!parsed.error.empty())
        return parsed.error;
    const ViewerOptions& o = parsed.options;
    if (o.subdivision) {
        subdivision = *o.subdivision;
        sphere.setSubdivision(subdivision);
    }
    if (o.projection)
        sphere.setProjection(*o.projection);
    if (o.subdivision || o.projection)
        meshChanged();
    if (o.drawMode) {
        drawMode = *o.drawMode;
        applyDrawMode();
    }
    cubemapMode = o.cubemapMode.value_or(cubemapMode);
    if (o.frontLongitude) {
        pictureSettings.frontLongitude = *o.frontLongitude;
        if (shownPicture)
            replaceCubemap(cubemapOfPicture(shownPicture->first, shownPicture->second));
    }
    return "";
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* cubesphere_option_table()
{
    static const std::string json = viewerOptionTableJson();
    return json.c_str();
}

// Empty when the option is applied, else why not; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* cubesphere_apply_option(const char* argument)
{
    static std::string error;
    if (!window)
        return "";
    error = applyPanelOption(argument);
    tellPage();
    return error.c_str();
}

EMSCRIPTEN_KEEPALIVE void cubesphere_press_key(int key)
{
    if (window)
        keyCallback(window, key, 0, GLFW_PRESS, 0);
}

EMSCRIPTEN_KEEPALIVE void cubesphere_reset_view()
{
    cameraDistance = startDistance;
    cameraAngleX = startAngleX;
    cameraAngleY = startAngleY;
}

// One picture the browser decoded: tightly packed RGBA rows, top row first.
EMSCRIPTEN_KEEPALIVE void cubesphere_hand_picture(const char* name, const unsigned char* rgba,
                                                  int width, int height)
{
    faceset::FaceImage image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels.assign(rgba, rgba + size_t(width) * height * 4);
    image.status = faceset::FaceStatus::Loaded;
    handedPictures.emplace_back(name, std::move(image));
}

// The handed pictures as the cube map: one longitude-latitude picture or six faces. True when
// shown; otherwise the current map stays and the reason is on the console.
EMSCRIPTEN_KEEPALIVE int cubesphere_open_handed()
{
    if (!window) {
        handedPictures.clear();
        return 0;
    }
    std::vector<std::string> names;
    for (const auto& handed : handedPictures)
        names.push_back(handed.first);
    GLuint id = 0;
    if (names.size() == 1) {
        id = cubemapOfPicture(names[0], handedPictures[0].second);
        if (id)
            shownPicture = std::move(handedPictures[0]);
    } else {
        id = cubemapOfHandedFaces(names);
        if (id)
            shownPicture.reset();
    }
    handedPictures.clear();
    return replaceCubemap(id);
}

} // extern "C"
#endif
