// Compiles and links the viewer's GLSL sources through the helper the viewer uses, in a real 3.3
// core context, and checks the interface the application relies on. The 2D-texture pair is never
// compiled by the viewer, so this is what keeps it valid. The GLSL ES forms that the web build
// compiles are checked here too, where the driver accepts ES shaders.
#include <gtest/gtest.h>

#include <glad/gl.h>

#include <cstring>
#include <string>

#include "GlContext.h"
#include "SceneShaders.h"
#include "ShaderProgram.h"

namespace {

// Builds the pair as the viewer does; 0 and the printed logs on failure.
GLuint link(const char* vertex, const char* fragment, std::string& log)
{
    testing::internal::CaptureStdout();
    GLuint program = compileAndLinkProgram(vertex, fragment);
    if (!programLinked(program)) {
        glDeleteProgram(program);
        program = 0;
    }
    log = testing::internal::GetCapturedStdout();
    return program;
}

GLenum uniformType(GLuint program, const char* name)
{
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    if (index == GL_INVALID_INDEX)
        return GL_NONE;
    GLint type = 0;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
    return GLenum(type);
}

struct ProgramCase
{
    const char* name;
    const char* vertex;
    const char* fragment;
    GLenum map0Type;
    GLint texCoordLocation; // -1: the program does not read texture coordinates
    std::vector<const char*> uniforms;
};

void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<const char*> LIGHTING_UNIFORMS = {"matrixModelView",  "matrixModelViewProjection",
                                                    "matrixNormal",     "lightPosition",
                                                    "lightAmbient",     "lightDiffuse",
                                                    "lightSpecular",    "materialAmbient",
                                                    "materialDiffuse",  "materialSpecular",
                                                    "materialShininess"};

std::vector<const char*> with(std::vector<const char*> names, std::vector<const char*> more)
{
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

class ShaderSources : public ::testing::TestWithParam<ProgramCase>
{
};

// The interface the application relies on, whichever GLSL dialect the program was built from.
void expectInterface(GLuint program, const ProgramCase& c)
{
    for (const char* name : c.uniforms)
        EXPECT_NE(glGetUniformLocation(program, name), -1) << name;
    EXPECT_EQ(uniformType(program, "map0"), c.map0Type);
    EXPECT_EQ(glGetAttribLocation(program, "vertexPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "vertexNormal"), 1);
    EXPECT_EQ(glGetAttribLocation(program, "vertexTexCoord"), c.texCoordLocation);
}

// A desktop driver that takes GLSL ES 3.00 as well (core in GL 4.3).
bool acceptsGlslEs()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 4 || (major == 4 && minor >= 3);
}

TEST_P(ShaderSources, CompileLinkAndExposeTheirInterface)
{
    const ProgramCase& c = GetParam();
    GlContext context(GlContext::Profile::Core33);
    ASSERT_TRUE(context.ok()) << context.error();

    EXPECT_EQ(std::string(c.vertex).rfind("#version 330\n", 0), 0u);
    EXPECT_EQ(std::string(c.fragment).rfind("#version 330\n", 0), 0u);
    std::string log;
    const GLuint program = link(c.vertex, c.fragment, log);
    ASSERT_NE(program, 0u) << log;
    EXPECT_EQ(log, "");
    expectInterface(program, c);
    glDeleteProgram(program);
}

// The forms a browser compiles: the same bodies under the ES version line.
TEST_P(ShaderSources, EsFormsCompileLinkAndExposeTheSameInterface)
{
    const ProgramCase& c = GetParam();
    GlContext context(GlContext::Profile::Core33);
    ASSERT_TRUE(context.ok()) << context.error();
    if (!acceptsGlslEs())
        GTEST_SKIP() << "this driver compiles no GLSL ES";

    const std::string vertex = glslEsSource(c.vertex), fragment = glslEsSource(c.fragment);
    EXPECT_EQ(vertex.rfind("#version 300 es\n", 0), 0u);
    std::string log;
    const GLuint program = link(vertex.c_str(), fragment.c_str(), log);
    ASSERT_NE(program, 0u) << log;
    expectInterface(program, c);
    glDeleteProgram(program);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ShaderSources,
    ::testing::Values(ProgramCase{"vsSource2_fsSource2", vsSource2, fsSource2, GL_SAMPLER_CUBE, -1,
                                  with(LIGHTING_UNIFORMS, {"map0", "cubemapMode", "areaView"})},
                      ProgramCase{"vsSource1_fsSource1", vsSource1, fsSource1, GL_SAMPLER_2D, 2,
                                  with(LIGHTING_UNIFORMS, {"map0", "textureUsed"})}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// The ES form keeps everything after the version line, and a source without one gains it.
TEST(GlslEsSource, ReplacesTheVersionLineOnly)
{
    const std::string header = "#version 300 es\n"
                               "precision highp float;\n"
                               "precision highp int;\n";
    EXPECT_EQ(glslEsSource("#version 330\nvoid main() {}\n"), header + "void main() {}\n");
    EXPECT_EQ(glslEsSource("#version 330 core\nout vec4 c;\n"), header + "out vec4 c;\n");
    EXPECT_EQ(glslEsSource("void main() {}\n"), header + "void main() {}\n");
    EXPECT_EQ(glslEsSource("#version 330"), header);
}

// A stage that does not compile is reported under its header, then the failed link under its
// own, as the viewer prints them.
TEST(CompileAndLinkProgram, ReportsAFailedStageAndTheFailedLink)
{
    GlContext context(GlContext::Profile::Core33);
    ASSERT_TRUE(context.ok()) << context.error();

    testing::internal::CaptureStdout();
    const GLuint program = compileAndLinkProgram(vsSource2, "#version 330\nvoid main() { oops }\n");
    const bool linked = programLinked(program);
    const std::string log = testing::internal::GetCapturedStdout();
    glDeleteProgram(program);

    EXPECT_NE(program, 0u);
    EXPECT_FALSE(linked);
    EXPECT_EQ(log.find("===== Vertex Shader Log ====="), std::string::npos) << log;
    const size_t fragmentHeader = log.find("===== Fragment Shader Log =====\n");
    const size_t programHeader = log.find("===== GLSL Program Log =====\n");
    EXPECT_EQ(fragmentHeader, 0u) << log;
    EXPECT_NE(programHeader, std::string::npos) << log;
    EXPECT_GT(programHeader, fragmentHeader) << log;
}

} // namespace
