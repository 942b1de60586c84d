// Compiles and links the viewer's GLSL sources, read out of the viewer's own source file, in a
// real 3.3 core context, and checks the interface the application relies on. The 2D-texture pair
// is never compiled by the viewer, so this is what keeps it valid.
#include <gtest/gtest.h>

#include <glad/gl.h>

#include <fstream>
#include <sstream>
#include <string>

#include "GlContext.h"

namespace {

// The text of `const char* name = R"glsl(...)glsl";` in the viewer's source, or "".
std::string glslSource(const std::string& name)
{
    std::ifstream file(VIEWER_SOURCE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const std::string opening = "const char* " + name + " = R\"glsl(";
    const size_t begin = all.find(opening);
    if (begin == std::string::npos)
        return "";
    const size_t start = begin + opening.size();
    const size_t end = all.find(")glsl\"", start);
    return end == std::string::npos ? "" : all.substr(start, end - start);
}

GLuint compile(GLenum type, const std::string& source, std::string& log)
{
    const GLuint id = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    char buffer[2048] = {};
    glGetShaderInfoLog(id, sizeof buffer, nullptr, buffer);
    log += buffer;
    return id;
}

// Links the named pair; 0 and a log on failure.
GLuint link(const std::string& vertexName, const std::string& fragmentName, std::string& log)
{
    const std::string vertex = glslSource(vertexName), fragment = glslSource(fragmentName);
    if (vertex.empty() || fragment.empty()) {
        log = "source not found";
        return 0;
    }
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, log);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, log);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
    log += buffer;
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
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
    const char* vertex;
    const char* fragment;
    GLenum map0Type;
    GLint texCoordLocation; // -1: the program does not read texture coordinates
    std::vector<const char*> uniforms;
};

void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.vertex << " + " << c.fragment;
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

TEST_P(ShaderSources, CompileLinkAndExposeTheirInterface)
{
    const ProgramCase& c = GetParam();
    GlContext context(GlContext::Profile::Core33);
    ASSERT_TRUE(context.ok());

    EXPECT_EQ(glslSource(c.vertex).rfind("#version 330\n", 0), 0u);
    EXPECT_EQ(glslSource(c.fragment).rfind("#version 330\n", 0), 0u);
    std::string log;
    const GLuint program = link(c.vertex, c.fragment, log);
    ASSERT_NE(program, 0u) << log;

    for (const char* name : c.uniforms)
        EXPECT_NE(glGetUniformLocation(program, name), -1) << name;
    EXPECT_EQ(uniformType(program, "map0"), c.map0Type);
    EXPECT_EQ(glGetAttribLocation(program, "vertexPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "vertexNormal"), 1);
    EXPECT_EQ(glGetAttribLocation(program, "vertexTexCoord"), c.texCoordLocation);
    glDeleteProgram(program);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ShaderSources,
    ::testing::Values(ProgramCase{"vsSource2", "fsSource2", GL_SAMPLER_CUBE, -1,
                                  with(LIGHTING_UNIFORMS, {"map0", "cubemapMode"})},
                      ProgramCase{"vsSource1", "fsSource1", GL_SAMPLER_2D, 2,
                                  with(LIGHTING_UNIFORMS, {"map0", "textureUsed"})}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) {
        return std::string(info.param.vertex) + "_" + info.param.fragment;
    });

} // namespace
