// A bitmap font read from a BMFont-format text descriptor and a one-byte-per-pixel glyph
// bitmap, and its text renderer: one textured quad per character, in window pixels, through
// an OpenGL 3.3 core context.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Matrices.h"
#include "Tokenizer.h"
#include "Vectors.h"

// One glyph: its rectangle in the bitmap, how it sits on the line and its texture coordinates.
struct BitmapCharacter
{
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
    int16_t xadvance = 0;
    int16_t page = 0;
    float texLeft = 0;
    float texTop = 0;
    float texRight = 0;
    float texBottom = 0;
};

// One character of a laid-out text, in pixels relative to the pen origin, y upwards.
// The quad spans left .. left + glyph.width and top - glyph.height .. top.
struct GlyphQuad
{
    int left = 0;
    int top = 0;
    BitmapCharacter glyph;
};

class BitmapFontData
{
public:
    using KerningTable = std::map<std::pair<int16_t, int16_t>, int16_t>;

    BitmapFontData(); // makes no GL call, so it may exist before any context
    // Makes no GL call either: it cannot know whether the context that made the GL objects is
    // current, or still exists. Call release() while it is.
    ~BitmapFontData();
    BitmapFontData(const BitmapFontData&) = delete;
    BitmapFontData& operator=(const BitmapFontData&) = delete;

    // Needs a current GL context. False (and nothing changed) for a null argument.
    bool loadFont(const char* descriptor, const unsigned char* bitmap);
    // Deletes the textures, the program, the vertex array and the buffer and empties the
    // tables; the context that made them must be current.
    void release();

    // The GL-free half of loadFont: empties the glyph and kerning tables, reads the descriptor
    // into them and the metrics, and computes the texture coordinates.
    void parseDescriptor(const char* descriptor);

    int16_t getLineHeight() const { return lineHeight; }
    int16_t getBase() const { return base; }
    int16_t getScaleW() const { return scaleW; }
    int16_t getScaleH() const { return scaleH; }
    float getInvScaleW() const { return invScaleW; }
    float getInvScaleH() const { return invScaleH; }
    int16_t getCharCount() const { return charCount; }
    const std::map<int16_t, BitmapCharacter>& getCharacters() const { return characters; }
    const KerningTable& getKerningTable() const { return kerningTable; }
    const std::vector<unsigned int>& getTextures() const { return textures; }
    unsigned int getProgram() const { return program; }
    unsigned int getVao() const { return vao; }
    unsigned int getVbo() const { return vbo; }

    // A width or height of 0 or less (a minimised window) keeps the previous projection.
    void setWindowSize(int width, int height);
    const Matrix4& getProjection() const { return matrixProjection; }
    void setColor(float r, float g, float b, float a);
    void setColor(const float* rgba); // a null pointer changes nothing
    void setColor(const Vector4& rgba);
    void setScale(float x, float y);
    void setScale(const Vector2& s) { setScale(s.x, s.y); }
    void setAngle(float degrees) { angle = degrees; }

    // Width in pixels: the sum of advances and kernings times the x scale, rounded; a width
    // beyond the int range gives its nearest end.
    int getTextWidth(const char* text) const;
    // Draws one line with its baseline's left end at (x, y) in window pixels, origin at the
    // lower left; returns the width as getTextWidth does.
    int drawText(float x, float y, const char* text);
    // Places the characters of a text relative to the pen origin, before scale and rotation.
    // A position beyond the int range gives its nearest end.
    std::vector<GlyphQuad> layoutText(const char* text) const;

    // Splits key=value; an empty or non-numeric value gives 0, out-of-range the nearest limit.
    static void getFieldAndValue(const std::string& field, std::string& key, int16_t& value);
    static void getFieldAndValue(const std::string& field, std::string& key, std::string& value);
    // Drops the first and the last character; a one-character string becomes empty.
    static void trimQuotes(std::string& str);

    bool initShader();
    void initVBO();
    unsigned int generateTexture(const unsigned char* bitmap);
    void initUVs();

private:
    void parseCommon(Tokenizer& line);
    void parseCharacterCount(Tokenizer& line);
    void parseCharacter(Tokenizer& line);
    void parseKerning(Tokenizer& line);
    void deleteTextures();
    const BitmapCharacter& getCharacter(int16_t id) const;
    int16_t getKerning(int16_t first, int16_t second) const;
    int scaledWidth(int64_t pen) const;
    void uploadUniforms(const Matrix4& mvp);
    void drawQuad(const GlyphQuad& quad);

    // font data
    int16_t lineHeight = 0;
    int16_t base = 0;
    int16_t scaleW = 0;
    int16_t scaleH = 0;
    float invScaleW = 1.0f;
    float invScaleH = 1.0f;
    int16_t charCount = 0;
    std::vector<unsigned int> textures;
    std::map<int16_t, BitmapCharacter> characters;
    KerningTable kerningTable;

    // rendering
    unsigned int vbo = 0;
    unsigned int vao = 0;
    unsigned int program = 0;
    int uniformMatrixModelViewProjection = 0;
    int uniformMaterialDiffuse = 0;
    int uniformMap0 = 0;
    float color[4] = {1, 1, 1, 1};
    float scale[2] = {1, 1};
    float angle = 0;
    Matrix4 matrixProjection;
    // What the program's uniforms hold, so that a frame's many texts upload only what changed.
    // The program's uniforms are set nowhere else.
    float uploadedMvp[16] = {};
    float uploadedColor[4] = {};
    bool uniformsUploaded = false;

    static float quadVertices[20];
    static const char* vsSource;
    static const char* fsSource;
};
