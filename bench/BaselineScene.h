// The scene the frame benchmarks measure against, on the desktop and in the browser alike: the
// viewer's sphere (subdivision 40, smooth) drawn by the viewer's scene shader from a mipmapped
// checker cube map through the viewer's camera, one indexed draw per frame, nothing else.
// Every call needs the benchmark's GL context current.
#pragma once

#include <cmath>
#include <vector>

#include "Cubesphere.h"
#include "GlApi.h"
#include "Matrices.h"
#include "SceneShaders.h"
#include "ShaderProgram.h"

struct BaselineScene
{
    Cubesphere sphere{1.0f, 40, true};
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, cubemap = 0;
    GLint uniformModelView = -1, uniformModelViewProjection = -1, uniformNormal = -1;
    GLint uniformCubemapMode = -1;
    Matrix4 projection;
};

namespace baseline_scene {

// The scene program's control flow depends on the light's w and the cube-map mode only; the
// colours do not change the work per fragment, so only these are set as the viewer sets them.
inline void buildProgram(BaselineScene& scene)
{
    scene.program = compileAndLinkProgram(vsSource2, fsSource2);
    glUseProgram(scene.program);
    const float lightPosition[] = {0, 0, 1, 0};
    glUniform4fv(glGetUniformLocation(scene.program, "lightPosition"), 1, lightPosition);
    glUniform1f(glGetUniformLocation(scene.program, "materialShininess"), 16.0f);
    glUniform1i(glGetUniformLocation(scene.program, "map0"), 0);
    scene.uniformModelView = glGetUniformLocation(scene.program, "matrixModelView");
    scene.uniformModelViewProjection =
        glGetUniformLocation(scene.program, "matrixModelViewProjection");
    scene.uniformNormal = glGetUniformLocation(scene.program, "matrixNormal");
    scene.uniformCubemapMode = glGetUniformLocation(scene.program, "cubemapMode");
    glUseProgram(0);
}

inline void uploadSphere(BaselineScene& scene)
{
    const Cubesphere& sphere = scene.sphere;
    glGenVertexArrays(1, &scene.vao);
    glBindVertexArray(scene.vao);
    glGenBuffers(1, &scene.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, scene.vbo);
    glBufferData(GL_ARRAY_BUFFER, sphere.getInterleavedVertexSize(),
                 sphere.getInterleavedVertices(), GL_STATIC_DRAW);
    glGenBuffers(1, &scene.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scene.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexSize(), sphere.getIndices(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sphere.getInterleavedStride();
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
    glBindVertexArray(0);
}

// Six mipmapped faces of a coloured checker, so that lookups sample real texels.
inline void makeCheckerCubemap(BaselineScene& scene, int size)
{
    std::vector<unsigned char> face((size_t)size * size * 3);
    glGenTextures(1, &scene.cubemap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, scene.cubemap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int k = 0; k < 6; ++k) {
        for (size_t i = 0; i < face.size(); ++i)
            face[i] = (unsigned char)(((i / 3 / 16 + i / 3 / size / 16) % 2) * 200 + k);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + k, 0, GL_RGB, size, size, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, face.data());
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// The viewer's projection for a square view: vertical field of view 40 degrees, near 0.1,
// far 100.
inline Matrix4 viewerPerspective()
{
    const float f = 1.0f / std::tan(20.0f * DEG2RAD), n = 0.1f, far = 100.0f;
    return Matrix4(f, 0, 0, 0, 0, f, 0, 0, 0, 0, -(far + n) / (far - n), -1, 0, 0,
                   -2 * far * n / (far - n), 0);
}

} // namespace baseline_scene

// The viewer's depth and culling state, a square viewport, and the scene's GL objects.
inline void setUpBaselineScene(BaselineScene& scene, int viewSize, int cubemapSize)
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, viewSize, viewSize);
    baseline_scene::buildProgram(scene);
    baseline_scene::uploadSphere(scene);
    baseline_scene::makeCheckerCubemap(scene, cubemapSize);
    scene.projection = baseline_scene::viewerPerspective();
}

// Clear, camera uniforms, one indexed draw; leaves nothing bound, as the viewer's scene does
// before its overlay.
inline void drawBaselineScene(const BaselineScene& scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Matrix4 modelView;
    modelView.translate(0, 0, -3);
    Matrix4 normal = modelView;
    normal[12] = normal[13] = normal[14] = 0;
    glUseProgram(scene.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, scene.cubemap);
    glUniformMatrix4fv(scene.uniformModelView, 1, GL_FALSE, modelView.get());
    glUniformMatrix4fv(scene.uniformModelViewProjection, 1, GL_FALSE,
                       (scene.projection * modelView).get());
    glUniformMatrix4fv(scene.uniformNormal, 1, GL_FALSE, normal.get());
    glUniform1i(scene.uniformCubemapMode, 1);
    glBindVertexArray(scene.vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)scene.sphere.getIndexCount(), GL_UNSIGNED_INT, (void*)0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

inline void releaseBaselineScene(BaselineScene& scene)
{
    if (scene.program) {
        glDeleteProgram(scene.program);
        scene.program = 0;
    }
    if (scene.vao) {
        glDeleteVertexArrays(1, &scene.vao);
        scene.vao = 0;
    }
    if (scene.vbo) {
        glDeleteBuffers(1, &scene.vbo);
        scene.vbo = 0;
    }
    if (scene.ibo) {
        glDeleteBuffers(1, &scene.ibo);
        scene.ibo = 0;
    }
    if (scene.cubemap) {
        glDeleteTextures(1, &scene.cubemap);
        scene.cubemap = 0;
    }
}
