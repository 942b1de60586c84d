// Bitmap font: descriptor loading (BMFont text format, the subset the viewer needs) and text
// rendering with one textured quad per character.
#include "BitmapFontData.h"
#include "PixelExpansion.h"
#include "ShaderProgram.h"

#include "GlApi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>

float BitmapFontData::quadVertices[20] = {};

const char* BitmapFontData::vsSource = R"(#version 330
uniform mat4 matrixModelViewProjection;
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
out vec2 texCoord0;
void main()
{
    texCoord0 = vertexTexCoord;
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
}
)";

const char* BitmapFontData::fsSource = R"(#version 330
uniform vec4 materialDiffuse;
uniform sampler2D map0;
in vec2 texCoord0;
out vec4 fragColor;
void main()
{
    fragColor = texture(map0, texCoord0) * materialDiffuse;
}
)";

namespace {

const BitmapCharacter NO_GLYPH{};

// The keys of a char line besides id, and the glyph fields they set. Built on first use, so
// that a font may be loaded during static initialisation too.
const std::map<std::string, int16_t BitmapCharacter::*>& characterFields()
{
    static const std::map<std::string, int16_t BitmapCharacter::*> fields = {
        {"x", &BitmapCharacter::x},
        {"y", &BitmapCharacter::y},
        {"width", &BitmapCharacter::width},
        {"height", &BitmapCharacter::height},
        {"xoffset", &BitmapCharacter::xoffset},
        {"yoffset", &BitmapCharacter::yoffset},
        {"xadvance", &BitmapCharacter::xadvance},
        {"page", &BitmapCharacter::page}};
    return fields;
}

// Bytes are read unsigned, so 128 to 255 reach the Latin-1 glyphs of a font.
int16_t glyphId(char c)
{
    return static_cast<unsigned char>(c);
}

// Truncation towards zero that saturates at the ends of the int range and gives 0 for NaN:
// the plain conversion of a float outside that range is undefined behaviour.
int truncateToInt(float value)
{
    const float limit = 2147483648.0f; // 2^31
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return INT_MAX;
    if (value < -limit)
        return INT_MIN;
    return static_cast<int>(value);
}

int saturateToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

BitmapFontData::BitmapFontData() = default;

BitmapFontData::~BitmapFontData() = default;

void BitmapFontData::release()
{
    deleteTextures();
    characters.clear();
    kerningTable.clear();
    if (vbo) {
        glDeleteBuffers(1, &vbo);
        vbo = 0;
    }
    if (vao) {
        glDeleteVertexArrays(1, &vao);
        vao = 0;
    }
    if (program) {
        glDeleteProgram(program);
        program = 0;
    }
}

void BitmapFontData::deleteTextures()
{
    for (GLuint& id : textures) {
        if (id) {
            glDeleteTextures(1, &id);
            id = 0;
        }
    }
    textures.clear();
}

///////////////////////////////////////////////////////////////////////////////
// descriptor loading
///////////////////////////////////////////////////////////////////////////////
bool BitmapFontData::loadFont(const char* descriptor, const unsigned char* bitmap)
{
    if (!descriptor || !bitmap)
        return false;

    initShader(); // a failure has been reported; the font data is still worth having
    initVBO();
    deleteTextures();
    parseDescriptor(descriptor);
    textures.push_back(generateTexture(bitmap));
    return true;
}

void BitmapFontData::parseDescriptor(const char* descriptor)
{
    kerningTable.clear();
    characters.clear();

    Tokenizer lines(descriptor ? descriptor : "", "\n");
    Tokenizer fields;
    for (std::string line = lines.next(); !line.empty(); line = lines.next()) {
        fields.set(line, DEFAULT_DELIMITER);
        const std::string tag = fields.next();
        if (tag == "common")
            parseCommon(fields);
        else if (tag == "chars")
            parseCharacterCount(fields);
        else if (tag == "char")
            parseCharacter(fields);
        else if (tag == "kerning")
            parseKerning(fields);
        // info, page and anything else carry nothing the renderer needs
    }
    initUVs();
}

void BitmapFontData::parseCommon(Tokenizer& line)
{
    std::string key;
    int16_t value = 0;
    for (std::string field = line.next(); !field.empty(); field = line.next()) {
        getFieldAndValue(field, key, value);
        if (key == "lineHeight") {
            lineHeight = value;
        } else if (key == "base") {
            base = value;
        } else if (key == "scaleW") {
            scaleW = value;
            invScaleW = 1.0f / value;
        } else if (key == "scaleH") {
            scaleH = value;
            invScaleH = 1.0f / value;
        }
    }
}

void BitmapFontData::parseCharacterCount(Tokenizer& line)
{
    std::string key;
    int16_t value = 0;
    for (std::string field = line.next(); !field.empty(); field = line.next()) {
        getFieldAndValue(field, key, value);
        if (key == "count")
            charCount = value;
    }
}

void BitmapFontData::parseCharacter(Tokenizer& line)
{
    int16_t id = 0; // fields before the line's id key go to glyph 0
    std::string key;
    int16_t value = 0;
    for (std::string field = line.next(); !field.empty(); field = line.next()) {
        getFieldAndValue(field, key, value);
        if (key == "id") {
            id = value;
            characters[id] = BitmapCharacter{};
        } else if (auto member = characterFields().find(key); member != characterFields().end()) {
            characters[id].*(member->second) = value;
        }
    }
}

void BitmapFontData::parseKerning(Tokenizer& line)
{
    int16_t first = 0, second = 0;
    std::string key;
    int16_t value = 0;
    for (std::string field = line.next(); !field.empty(); field = line.next()) {
        getFieldAndValue(field, key, value);
        if (key == "first")
            first = value;
        else if (key == "second")
            second = value;
        else if (key == "amount")
            kerningTable[{first, second}] = value;
    }
}

void BitmapFontData::getFieldAndValue(const std::string& field, std::string& key, int16_t& value)
{
    std::string text;
    getFieldAndValue(field, key, text);
    // Decimal stream extraction: stops at the first non-digit, gives 0 without digits and the
    // nearest limit beyond the 16-bit range.
    std::istringstream stream(text);
    stream >> value;
    if (text.empty())
        value = 0;
}

void BitmapFontData::getFieldAndValue(const std::string& field, std::string& key,
                                      std::string& value)
{
    Tokenizer pieces(field, "=");
    key = pieces.next();
    value = pieces.next();
}

void BitmapFontData::trimQuotes(std::string& str)
{
    if (str.size() < 2)
        str.clear();
    else
        str = str.substr(1, str.size() - 2);
}

///////////////////////////////////////////////////////////////////////////////
// GL resources
///////////////////////////////////////////////////////////////////////////////
bool BitmapFontData::initShader()
{
    if (program)
        return true;

    program = compileAndLinkProgram(vsSource, fsSource);
    glUseProgram(program);
    uniformMatrixModelViewProjection = glGetUniformLocation(program, "matrixModelViewProjection");
    uniformMaterialDiffuse = glGetUniformLocation(program, "materialDiffuse");
    uniformMap0 = glGetUniformLocation(program, "map0");
    glUniform1i(uniformMap0, 0); // the glyphs are always read from texture unit 0
    uniformsUploaded = false;    // a new program holds none of the uploads yet
    glUseProgram(0);
    return programLinked(program);
}

void BitmapFontData::initVBO()
{
    if (!vao)
        glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    if (!vbo)
        glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadVertices), quadVertices, GL_DYNAMIC_DRAW);

    const GLsizei stride = 5 * sizeof(float);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GLuint BitmapFontData::generateTexture(const unsigned char* bitmap)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Rows are scaleW bytes with no padding, whatever alignment the caller has in force.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei width = scaleW > 0 ? scaleW : 0;
    const GLsizei height = scaleH > 0 ? scaleH : 0;
#ifdef __EMSCRIPTEN__
    // WebGL has no swizzle: the white glyphs go up with their coverage as alpha.
    const std::vector<unsigned char> rgba = alphaToWhiteRgba(bitmap, size_t(width) * height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
#else
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap);
#endif
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

void BitmapFontData::initUVs()
{
    for (auto& entry : characters) {
        BitmapCharacter& c = entry.second;
        c.texLeft = c.x * invScaleW;
        c.texTop = c.y * invScaleH;
        c.texRight = (c.x + c.width) * invScaleW;
        c.texBottom = (c.y + c.height) * invScaleH;
    }
}

///////////////////////////////////////////////////////////////////////////////
// drawing state
///////////////////////////////////////////////////////////////////////////////
void BitmapFontData::setWindowSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    matrixProjection = Matrix4(2.0f / width, 0, 0, 0,  //
                               0, 2.0f / height, 0, 0, //
                               0, 0, -1, 0,            //
                               -1, -1, 0, 1);
}

void BitmapFontData::setColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void BitmapFontData::setColor(const float* rgba)
{
    if (rgba)
        setColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void BitmapFontData::setColor(const Vector4& rgba)
{
    setColor(rgba.x, rgba.y, rgba.z, rgba.w);
}

void BitmapFontData::setScale(float x, float y)
{
    scale[0] = x;
    scale[1] = y;
}

///////////////////////////////////////////////////////////////////////////////
// measuring and drawing
///////////////////////////////////////////////////////////////////////////////
const BitmapCharacter& BitmapFontData::getCharacter(int16_t id) const
{
    const auto found = characters.find(id);
    return found == characters.end() ? NO_GLYPH : found->second;
}

int16_t BitmapFontData::getKerning(int16_t first, int16_t second) const
{
    const auto found = kerningTable.find({first, second});
    return found == kerningTable.end() ? 0 : found->second;
}

int BitmapFontData::scaledWidth(int64_t pen) const
{
    return truncateToInt(static_cast<float>(pen) * scale[0] + 0.5f);
}

int BitmapFontData::getTextWidth(const char* text) const
{
    if (!text)
        return 0;
    int64_t pen = 0; // a long line of wide glyphs passes the int range
    int16_t previous = 0;
    for (const char* p = text; *p; ++p) {
        const int16_t id = glyphId(*p);
        pen += getKerning(previous, id) + getCharacter(id).xadvance;
        previous = id;
    }
    return scaledWidth(pen);
}

std::vector<GlyphQuad> BitmapFontData::layoutText(const char* text) const
{
    std::vector<GlyphQuad> quads;
    if (!text)
        return quads;
    int64_t pen = 0; // a long line of wide glyphs passes the int range
    int16_t previous = 0;
    for (const char* p = text; *p; ++p) {
        const int16_t id = glyphId(*p);
        const BitmapCharacter& glyph = getCharacter(id);
        const int kerning = getKerning(previous, id);
        quads.push_back(
            {saturateToInt(pen + kerning + glyph.xoffset), base - glyph.yoffset, glyph});
        pen += kerning + glyph.xadvance;
        previous = id;
    }
    return quads;
}

int BitmapFontData::drawText(float x, float y, const char* text)
{
    if (!text || textures.empty())
        return 0;

    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Whole pixels for the pen, so that glyph texels land on pixels one to one. Truncated in
    // float, which any coordinate survives, rather than through int.
    const float tx = std::trunc(x + 0.5f);
    const float ty = std::trunc(y + 0.5f);
    Matrix4 model;
    model.rotate(angle, 0, 0, 1).scale(scale[0], scale[1], 1).translate(tx, ty, 0);

    uploadUniforms(matrixProjection * model);
    glBindVertexArray(vao);

    for (const GlyphQuad& quad : layoutText(text))
        drawQuad(quad);

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    return getTextWidth(text);
}

// Uploads the matrix and the colour where they differ from what the program holds: the overlay
// draws each frame's lines in one colour, and a text's matrix changes only with its pen.
void BitmapFontData::uploadUniforms(const Matrix4& mvp)
{
    if (!uniformsUploaded || std::memcmp(mvp.get(), uploadedMvp, sizeof(uploadedMvp)) != 0) {
        glUniformMatrix4fv(uniformMatrixModelViewProjection, 1, GL_FALSE, mvp.get());
        std::memcpy(uploadedMvp, mvp.get(), sizeof(uploadedMvp));
    }
    if (!uniformsUploaded || std::memcmp(color, uploadedColor, sizeof(uploadedColor)) != 0) {
        glUniform4fv(uniformMaterialDiffuse, 1, color);
        std::memcpy(uploadedColor, color, sizeof(uploadedColor));
    }
    uniformsUploaded = true;
}

// Counter-clockwise strip: top-left, bottom-left, top-right, bottom-right.
void BitmapFontData::drawQuad(const GlyphQuad& quad)
{
    const BitmapCharacter& g = quad.glyph;
    // A page without a texture (only page 0 exists after loadFont) is not drawn.
    if (g.page < 0 || static_cast<size_t>(g.page) >= textures.size())
        return;

    const float left = quad.left, top = quad.top;
    const float right = left + g.width, bottom = top - g.height;
    const float vertices[20] = {left,  top,    0, g.texLeft,  g.texTop,    //
                                left,  bottom, 0, g.texLeft,  g.texBottom, //
                                right, top,    0, g.texRight, g.texTop,    //
                                right, bottom, 0, g.texRight, g.texBottom};
    std::copy(vertices, vertices + 20, quadVertices);

    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadVertices), quadVertices, GL_DYNAMIC_DRAW);
    glBindTexture(GL_TEXTURE_2D, textures[g.page]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
