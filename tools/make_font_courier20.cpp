// Generates src/fonts/fontCourier20.h, the viewer's built-in 20-pixel monospaced font: a
// BMFont-format descriptor and a 256 x 80 one-byte-per-pixel glyph atlas.
//
// The pixels come from Nimbus Mono PS Regular (URW base 35 fonts, Debian's fonts-urw-base35,
// copyright URW Software / (URW)++, AGPL-3 with a font exception), a metric-compatible Courier
// clone, rendered with FreeType in monochrome at 17.25 px, which gives every glyph an advance
// of exactly 10 pixels. A few glyph boxes are adjusted and seven are pinned at fixed places so
// that the atlas keeps the layout the viewer has always had; the rest are packed around them.
//
// Usage: make_font_courier20 NimbusMonoPS-Regular.otf fontCourier20.h
// The result depends on the font file and the FreeType version, so the header is committed and
// this tool is run by hand only.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int ATLAS_W = 256, ATLAS_H = 80;
const int LINE_HEIGHT = 20, BASE = 15, ADVANCE = 10;
const int MAX_W = 10, MAX_H = 15;

struct Glyph
{
    int id = 0;
    int width = 0, height = 0;         // the tight box of set pixels
    int xoffset = 0, yoffset = 0;      // from the pen and from the top of the line
    int x = -1, y = -1;                // place in the atlas, -1 until packed
    std::vector<unsigned char> pixels; // width * height, 0 or 255, top row first
};

struct Rect
{
    int x, y, w, h;
};

// Where the atlas has always had these glyphs: x, y, width, height, xoffset, yoffset.
struct PinnedBox
{
    int id, x, y, width, height, xoffset, yoffset;
};
const PinnedBox PINNED[] = {{32, 51, 73, 3, 1, -1, 19}, {33, 43, 41, 3, 11, 4, 4},
                            {65, 95, 40, 10, 10, 0, 5}, {103, 158, 28, 8, 11, 1, 7},
                            {126, 238, 59, 7, 3, 1, 9}, {160, 55, 72, 3, 1, -1, 19},
                            {255, 211, 0, 10, 13, 0, 5}};

std::vector<int> glyphIds()
{
    std::vector<int> ids;
    for (int id = 32; id <= 126; ++id)
        ids.push_back(id);
    for (int id = 160; id <= 255; ++id)
        ids.push_back(id);
    return ids;
}

bool monoPixel(const FT_Bitmap& bitmap, int x, int y)
{
    const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Renders one glyph and cuts it to the box of its set pixels.
bool renderGlyph(FT_Face face, int id, Glyph& glyph)
{
    if (FT_Load_Char(face, id, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
        return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->advance.x != ADVANCE * 64) {
        std::cerr << "glyph " << id << " advances " << slot->advance.x / 64.0 << " px\n";
        return false;
    }
    const FT_Bitmap& bm = slot->bitmap;
    int left = bm.width, top = bm.rows, right = -1, bottom = -1;
    for (int y = 0; y < int(bm.rows); ++y)
        for (int x = 0; x < int(bm.width); ++x)
            if (monoPixel(bm, x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    glyph.id = id;
    if (right < 0) // blank: space and no-break space
        return true;
    glyph.width = right - left + 1;
    glyph.height = bottom - top + 1;
    glyph.xoffset = slot->bitmap_left + left;
    glyph.yoffset = BASE - slot->bitmap_top + top;
    glyph.pixels.assign(glyph.width * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            if (monoPixel(bm, left + x, top + y))
                glyph.pixels[y * glyph.width + x] = 255;
    return true;
}

// Keeps the columns [from, from + width) and rows [top, top + height) of a glyph's pixels,
// with columns outside the old box empty; offsets move with the cut.
void recut(Glyph& g, int from, int top, int width, int height)
{
    std::vector<unsigned char> pixels(width * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = from + x, sy = top + y;
            if (sx >= 0 && sx < g.width && sy >= 0 && sy < g.height)
                pixels[y * width + x] = g.pixels[sy * g.width + sx];
        }
    g.pixels = pixels;
    g.xoffset += from;
    g.yoffset += top;
    g.width = width;
    g.height = height;
}

// The few glyphs whose boxes differ from the rendering, and the two that exceed the limits.
void adjust(Glyph& g)
{
    switch (g.id) {
    case 32:
    case 160: // blank boxes of 3 x 1
        g.width = 3, g.height = 1, g.xoffset = -1, g.yoffset = LINE_HEIGHT - 1;
        g.pixels.assign(3, 0);
        return;
    case '!': recut(g, 0, 0, g.width + 1, g.height); return;
    case 'g': recut(g, 0, 0, g.width - 1, g.height); return;
    case '~': g.xoffset = 1; return;
    case 255: // y with diaeresis
        recut(g, -1, 1, g.width + 1, g.height - 1);
        return;
    }
    if (g.width > MAX_W)
        recut(g, 0, 0, MAX_W, g.height);
    if (g.height > MAX_H)
        recut(g, 0, 0, g.width, MAX_H);
}

// Max-rects packing in the atlas; every box is grown by 1 px so that glyphs keep a gap.
class Packer
{
public:
    Packer() { freeRects.push_back({0, 0, ATLAS_W + 1, ATLAS_H + 1}); }

    void occupy(const Rect& used)
    {
        std::vector<Rect> next;
        for (const Rect& f : freeRects)
            splitFree(f, used, next);
        freeRects.clear();
        for (size_t i = 0; i < next.size(); ++i)
            if (!containedInOther(next, i))
                freeRects.push_back(next[i]);
    }

    // Best short side fit; false when nothing fits.
    bool place(int w, int h, int& x, int& y)
    {
        int best = 1 << 30;
        for (const Rect& f : freeRects) {
            if (f.w < w || f.h < h)
                continue;
            const int fit = std::min(f.w - w, f.h - h);
            if (fit < best)
                best = fit, x = f.x, y = f.y;
        }
        if (best == 1 << 30)
            return false;
        occupy({x, y, w, h});
        return true;
    }

private:
    static bool overlap(const Rect& a, const Rect& b)
    {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }

    static void splitFree(const Rect& f, const Rect& u, std::vector<Rect>& out)
    {
        if (!overlap(f, u)) {
            out.push_back(f);
            return;
        }
        if (u.x > f.x)
            out.push_back({f.x, f.y, u.x - f.x, f.h});
        if (u.x + u.w < f.x + f.w)
            out.push_back({u.x + u.w, f.y, f.x + f.w - u.x - u.w, f.h});
        if (u.y > f.y)
            out.push_back({f.x, f.y, f.w, u.y - f.y});
        if (u.y + u.h < f.y + f.h)
            out.push_back({f.x, u.y + u.h, f.w, f.y + f.h - u.y - u.h});
    }

    static bool contains(const Rect& a, const Rect& b)
    {
        return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
    }

    static bool containedInOther(const std::vector<Rect>& rects, size_t i)
    {
        for (size_t j = 0; j < rects.size(); ++j)
            if (j != i && contains(rects[j], rects[i]) && (!contains(rects[i], rects[j]) || j < i))
                return true;
        return false;
    }

    std::vector<Rect> freeRects;
};

const PinnedBox* findPinned(int id)
{
    for (const PinnedBox& p : PINNED)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Puts the pinned glyphs at their places, checking that the rendering agrees with them.
bool pin(std::vector<Glyph>& glyphs, Packer& packer)
{
    for (Glyph& g : glyphs) {
        const PinnedBox* p = findPinned(g.id);
        if (!p)
            continue;
        if (g.width != p->width || g.height != p->height || g.xoffset != p->xoffset ||
            g.yoffset != p->yoffset) {
            std::cerr << "glyph " << g.id << " renders as " << g.width << "x" << g.height
                      << " at offset " << g.xoffset << "," << g.yoffset << "\n";
            return false;
        }
        g.x = p->x, g.y = p->y;
        packer.occupy({g.x, g.y, g.width + 1, g.height + 1});
    }
    return true;
}

bool pack(std::vector<Glyph>& glyphs)
{
    Packer packer;
    if (!pin(glyphs, packer))
        return false;
    std::vector<Glyph*> rest;
    for (Glyph& g : glyphs)
        if (g.x < 0)
            rest.push_back(&g);
    std::stable_sort(rest.begin(), rest.end(), [](const Glyph* a, const Glyph* b) {
        return a->height != b->height ? a->height > b->height : a->width > b->width;
    });
    for (Glyph* g : rest)
        if (!packer.place(g->width + 1, g->height + 1, g->x, g->y)) {
            std::cerr << "no room for glyph " << g->id << "\n";
            return false;
        }
    return true;
}

std::vector<unsigned char> drawAtlas(const std::vector<Glyph>& glyphs)
{
    std::vector<unsigned char> atlas(ATLAS_W * ATLAS_H, 0);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                atlas[(g.y + y) * ATLAS_W + g.x + x] = g.pixels[y * g.width + x];
    return atlas;
}

std::string descriptorLines(const std::vector<Glyph>& glyphs)
{
    std::ostringstream out;
    out << "\n"
        << "info face=\"Courier New\" size=20 bold=0 italic=0 charset=\"\" unicode=1 "
           "stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1 outline=0\n"
        << "common lineHeight=" << LINE_HEIGHT << " base=" << BASE << " scaleW=" << ATLAS_W
        << " scaleH=" << ATLAS_H
        << " pages=1 packed=0 alphaChnl=1 redChnl=0 greenChnl=0 blueChnl=0\n"
        << "page id=0 data=\"bitmapCourier20\"\n"
        << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& g : glyphs)
        out << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset
            << " xadvance=" << ADVANCE << " page=0 chnl=15\n";
    return out.str();
}

// One C string literal per descriptor line, escaping the quotes.
void writeDescriptor(std::ostream& out, const std::string& text)
{
    out << "inline const char* fontCourier20 =\n";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string escaped;
        for (char c : line)
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        out << "    \"" << escaped << "\\n\"\n";
    }
    out << "    ;\n\n";
}

void writeBitmap(std::ostream& out, const std::vector<unsigned char>& atlas)
{
    out << "// " << ATLAS_W << " x " << ATLAS_H << ", one byte per pixel, top row first.\n"
        << "const unsigned char bitmapCourier20[" << atlas.size() << "] = {\n";
    for (int y = 0; y < ATLAS_H; ++y) {
        out << "    // row " << y << "\n";
        for (int x = 0; x < ATLAS_W; x += 16) {
            out << "   ";
            for (int i = 0; i < 16; ++i)
                out << " " << int(atlas[y * ATLAS_W + x + i]) << ",";
            out << "\n";
        }
    }
    out << "};\n";
}

bool writeHeader(const char* path, const std::vector<Glyph>& glyphs)
{
    std::ofstream out(path);
    out << "// Built-in 20-pixel monospaced font: a BMFont-format descriptor and its glyph atlas.\n"
        << "// Generated from Nimbus Mono PS Regular (fonts-urw-base35, AGPL-3 with font exception)"
           " by\n"
        << "//   cmake --build build --target make_font_courier20\n"
        << "//   build/tools/make_font_courier20 "
           "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf "
           "src/fonts/fontCourier20.h\n"
        << "// Do not edit by hand.\n"
        << "#pragma once\n\n";
    writeDescriptor(out, descriptorLines(glyphs));
    writeBitmap(out, drawAtlas(glyphs));
    return bool(out);
}

bool renderAll(const char* fontPath, std::vector<Glyph>& glyphs)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath, 0, &face)) {
        std::cerr << "cannot open " << fontPath << "\n";
        return false;
    }
    FT_Set_Char_Size(face, 0, 1104, 72, 72); // 17.25 px: advance 10 for every glyph
    bool ok = true;
    for (int id : glyphIds()) {
        Glyph g;
        ok = renderGlyph(face, id, g);
        if (!ok)
            break;
        adjust(g);
        glyphs.push_back(g);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " FONT.otf OUTPUT.h\n";
        return 2;
    }
    std::vector<Glyph> glyphs;
    if (!renderAll(argv[1], glyphs) || !pack(glyphs) || !writeHeader(argv[2], glyphs))
        return 1;
    return 0;
}
