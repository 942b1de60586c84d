// A hidden GLFW window with a current OpenGL context, for tests that need real GL.
// Core33 also loads the core-profile entry points; Compatibility is for fixed-function code,
// which calls the system GL library directly. GLFW is initialised once per test program (a
// GoogleTest environment, registered by linking this file), not once per window: re-opening
// the display for every window loses some of them on a busy X server.
#pragma once

#include <string>

struct GLFWwindow;

class GlContext
{
public:
    enum class Profile { Core33, Compatibility };

    explicit GlContext(Profile profile = Profile::Core33, int width = 256, int height = 256);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return window != nullptr; }
    GLFWwindow* get() const { return window; }
    // Why there is no window: GLFW's own error text, empty when ok().
    const std::string& error() const { return failure; }

private:
    GLFWwindow* window = nullptr;
    std::string failure;
};
