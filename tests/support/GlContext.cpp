// Hidden-window GL contexts for tests.
#include "GlContext.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

GlContext::GlContext(Profile profile, int width, int height)
{
    if (!glfwInit())
        return;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (profile == Profile::Core33) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    }
    window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (!window)
        return;
    glfwMakeContextCurrent(window);
    if (profile == Profile::Core33 && !gladLoadGL(glfwGetProcAddress)) {
        glfwDestroyWindow(window);
        window = nullptr;
    }
}

GlContext::~GlContext()
{
    if (window)
        glfwDestroyWindow(window);
    glfwTerminate();
}
