// The baseline of the page's frame rate: the least a WebGL 2 page needs to draw what the viewer
// draws, the same mesh (subdivision 40, smooth) with the same scene shader and a mipmapped
// 512 x 512 cube map, in an 800 x 800 canvas, one indexed draw per frame, no overlay and no
// input. bench/web/page_speed.js measures both pages in one run (docs/performance.md).
#include <emscripten.h>
#include <emscripten/html5.h>

#include "BaselineScene.h"

namespace {

const int CANVAS_SIZE = 800;
const int CUBEMAP_SIZE = 512;

BaselineScene scene;

void frame()
{
    drawBaselineScene(scene);
}

} // namespace

int main()
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // the context the viewer's GLFW asks for: no alpha, no multisampling, depth and stencil
    attributes.majorVersion = 2;
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.stencil = EM_TRUE;
    emscripten_set_canvas_element_size("#canvas", CANVAS_SIZE, CANVAS_SIZE);
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return 1;

    setUpBaselineScene(scene, CANVAS_SIZE, CUBEMAP_SIZE);
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
