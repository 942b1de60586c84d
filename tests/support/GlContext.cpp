// Hidden-window GL contexts for tests, in a GLFW initialised once for the whole test program.
#include "GlContext.h"

#include <gtest/gtest.h>

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

// Written by the error callback and cleared at the start of each GlContext, so a failure message
// can't carry text from an earlier window.
std::string lastGlfwError;

void recordGlfwError(int code, const char* description)
{
    lastGlfwError = "GLFW error " + std::to_string(code) + ": " + description;
}

class GlfwEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Set before glfwInit, which GLFW permits, so that a failed initialisation can report its
        // reason.
        glfwSetErrorCallback(recordGlfwError);
        ASSERT_TRUE(glfwInit()) << "glfwInit failed: " << lastGlfwError;
    }
    void TearDown() override { glfwTerminate(); }
};

// Registered during static initialisation, before the tests run; GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const glfwEnvironment =
    ::testing::AddGlobalTestEnvironment(new GlfwEnvironment);

} // namespace

GlContext::GlContext(Profile profile, int width, int height)
{
    lastGlfwError.clear();
    // Hints persist between windows: without this reset, a Compatibility context made after a
    // Core33 one would still ask for 3.3 core.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (profile == Profile::Core33) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    }
    window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (!window) {
        failure = "no hidden GL window: " + lastGlfwError;
        return;
    }
    glfwMakeContextCurrent(window);
    if (profile == Profile::Core33 && !gladLoadGL(glfwGetProcAddress)) {
        failure = "the GL loader found no OpenGL 3.3 entry points";
        // The destructor won't run twice over this window: nulling the pointer prevents a second
        // destroy and makes ok() false.
        glfwDestroyWindow(window);
        window = nullptr;
    }
}

GlContext::~GlContext()
{
    if (window)
        glfwDestroyWindow(window);
}
