// Compiling and linking GLSL programs.
#include "ShaderProgram.h"
#include "ShaderLog.h"

#include "GlApi.h"

#include <cstring>

namespace {

// The text the running GL compiles: the source itself on the desktop, its ES form in a browser.
std::string sourceForThisGl(const char* source)
{
#ifdef __EMSCRIPTEN__
    return glslEsSource(source);
#else
    return source;
#endif
}

// Returns the shader whether or not it compiled; compileAndLinkProgram passes it on to
// printShaderLogOnFailure.
GLuint compileShader(GLenum type, const char* source)
{
    const GLuint id = glCreateShader(type);
    // Kept in a named string because `start` points into it; glShaderSource copies the text, so it
    // may go at return.
    const std::string text = sourceForThisGl(source);
    const char* start = text.c_str();
    glShaderSource(id, 1, &start, nullptr);
    glCompileShader(id);
    return id;
}

} // namespace

unsigned int compileAndLinkProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    // Both stages are compiled before either is reported, so one run shows the errors of both.
    printShaderLogOnFailure(vs, "===== Vertex Shader Log =====");
    printShaderLogOnFailure(fs, "===== Fragment Shader Log =====");

    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it once the program no longer
    // holds it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

bool programLinked(unsigned int program)
{
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return true;
    printProgramLog(program, "===== GLSL Program Log =====");
    return false;
}

std::string glslEsSource(const char* source)
{
    const char* rest = source;
    // The directive counts only at the very first character of the source.
    if (std::strncmp(source, "#version", 8) == 0) {
        const char* firstLineEnd = std::strchr(source, '\n');
        // "#version 330 core\nvoid main" leaves "void main"; a lone version line without a newline
        // leaves an empty body.
        rest = firstLineEnd ? firstLineEnd + 1 : "";
    }
    return std::string("#version 300 es\n"
                       "precision highp float;\n"
                       "precision highp int;\n") +
           rest;
}
