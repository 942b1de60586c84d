// Console reports of GLSL compile and link failures.
#include "ShaderLog.h"

#include "GlApi.h"

#include <iostream>

namespace {

void printLog(const char* header, const char* log)
{
    std::cout << header << "\n" << log << std::endl;
}

} // namespace

void printShaderLogOnFailure(unsigned int shader, const char* header)
{
    // Starts as failure, so the log is still printed if GL rejects the query and writes no status.
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status)
        return;
    // Zero-filled, so it prints as an empty string if GL writes nothing into it.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    printLog(header, log);
}

void printProgramLog(unsigned int program, const char* header)
{
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    printLog(header, log);
}
