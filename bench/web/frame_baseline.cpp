// The baseline of the page's frame rate: the least a WebGL 2 page needs to draw what the viewer
// draws, the same mesh (subdivision 40, smooth) with the same scene shader and a mipmapped
// 512 x 512 cube map, in an 800 x 800 canvas, one indexed draw per frame, no overlay and no
// input. bench/web/page_speed.js measures both pages in one run (docs/performance.md).
#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <vector>

#include "Cubesphere.h"
#include "Matrices.h"
#include "SceneShaders.h"
#include "ShaderProgram.h"

namespace {

const int CANVAS_SIZE = 800;
const int CUBEMAP_SIZE = 512;

Cubesphere sphere(1.0f, 40, true);
GLuint program = 0, vao = 0, vbo = 0, ibo = 0, cubemap = 0;
GLint uniformModelView = -1, uniformModelViewProjection = -1, uniformNormal = -1;
Matrix4 projection;

// The shader's work per fragment depends on the light's w and the cube-map mode only.
void buildProgram()
{
    program = compileAndLinkProgram(vsSource2, fsSource2);
    glUseProgram(program);
    const float lightPosition[] = {0, 0, 1, 0};
    glUniform4fv(glGetUniformLocation(program, "lightPosition"), 1, lightPosition);
    glUniform1f(glGetUniformLocation(program, "materialShininess"), 16.0f);
    glUniform1i(glGetUniformLocation(program, "map0"), 0);
    glUniform1i(glGetUniformLocation(program, "cubemapMode"), 1);
    uniformModelView = glGetUniformLocation(program, "matrixModelView");
    uniformModelViewProjection = glGetUniformLocation(program, "matrixModelViewProjection");
    uniformNormal = glGetUniformLocation(program, "matrixNormal");
}

void uploadSphere()
{
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sphere.getInterleavedVertexSize(),
                 sphere.getInterleavedVertices(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexSize(), sphere.getIndices(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sphere.getInterleavedStride();
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
}

// A coloured checker on each face, so that lookups sample real texels.
void makeCubemap()
{
    std::vector<unsigned char> face((size_t)CUBEMAP_SIZE * CUBEMAP_SIZE * 3);
    glGenTextures(1, &cubemap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubemap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int k = 0; k < 6; ++k) {
        for (size_t i = 0; i < face.size(); ++i)
            face[i] = (unsigned char)(((i / 3 / 16 + i / 3 / CUBEMAP_SIZE / 16) % 2) * 200 + k);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + k, 0, GL_RGB, CUBEMAP_SIZE, CUBEMAP_SIZE, 0,
                     GL_RGB, GL_UNSIGNED_BYTE, face.data());
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
}

void frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Matrix4 modelView;
    modelView.translate(0, 0, -3);
    Matrix4 normal = modelView;
    normal[12] = normal[13] = normal[14] = 0;
    glUniformMatrix4fv(uniformModelView, 1, GL_FALSE, modelView.get());
    glUniformMatrix4fv(uniformModelViewProjection, 1, GL_FALSE, (projection * modelView).get());
    glUniformMatrix4fv(uniformNormal, 1, GL_FALSE, normal.get());
    glDrawElements(GL_TRIANGLES, (GLsizei)sphere.getIndexCount(), GL_UNSIGNED_INT, (void*)0);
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

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, CANVAS_SIZE, CANVAS_SIZE);
    buildProgram();
    uploadSphere();
    makeCubemap();
    const float f = 1.0f / std::tan(20.0f * DEG2RAD), n = 0.1f, far = 100.0f;
    projection = Matrix4(f, 0, 0, 0, 0, f, 0, 0, 0, 0, -(far + n) / (far - n), -1, 0, 0,
                         -2 * far * n / (far - n), 0);
    // Everything stays bound: nothing else draws.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
