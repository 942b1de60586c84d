// The OpenGL entry points: the generated loader's on the desktop, the browser's WebGL 2 (OpenGL
// ES 3.0) through emscripten's headers in the web build, where nothing needs loading.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <glad/gl.h>
#endif
