// Console reports of GLSL compile and link failures, shared by the viewer and the font renderer.
// A GL context must be current; names are plain unsigned ints so that this header needs no
// GL loader.
#pragma once

// Writes the header line, then the shader's info log (cut to 2048 characters), when the shader
// did not compile; prints nothing when it did.
void printShaderLogOnFailure(unsigned int shader, const char* header);

// Writes the header line, then the program's info log (cut to 2048 characters).
void printProgramLog(unsigned int program, const char* header);
