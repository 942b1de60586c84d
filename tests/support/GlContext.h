// A hidden GLFW window with a current OpenGL context, for tests that need real GL.
// Core33 also loads the core-profile entry points; Compatibility is for fixed-function code,
// which calls the system GL library directly.
#pragma once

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

private:
    GLFWwindow* window = nullptr;
};
