// The one way the viewer and the font renderer build a GLSL program. A GL context must be
// current; names are plain unsigned ints so that this header needs no GL loader.
#pragma once

#include <string>

// Compiles a vertex and a fragment shader from their sources, reports a stage that did not
// compile under "===== Vertex Shader Log =====" or "===== Fragment Shader Log =====", links
// them into a new program and deletes the shader objects (the program keeps them). The program
// exists even when a stage failed or the link did: ask programLinked.
unsigned int compileAndLinkProgram(const char* vertexSource, const char* fragmentSource);

// True when the program linked; otherwise prints its log under "===== GLSL Program Log =====".
bool programLinked(unsigned int program);

// The same shader for GLSL ES 3.00 (WebGL 2): the ES #version line and default precisions (ES
// fragment shaders must declare them) in place of the source's own #version line, if any.
std::string glslEsSource(const char* source);
