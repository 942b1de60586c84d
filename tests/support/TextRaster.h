// Software rendering of one line of text from a font's atlas, GL-free, so that tests can
// compare what GL or the viewer drew with what the atlas says, pixel by pixel.
#pragma once

#include <set>
#include <utility>

#include "BitmapFontData.h"

namespace textraster {

// A window pixel: column from the left, row from the bottom.
using Pixel = std::pair<int, int>;

// The pixels whose atlas texel is set when `text` is drawn at scale 1 and angle 0 with the
// pen at the whole pixel (penX, penY).
inline std::set<Pixel> litPixels(const BitmapFontData& font, const unsigned char* atlas, int penX,
                                 int penY, const char* text)
{
    std::set<Pixel> lit;
    for (const GlyphQuad& quad : font.layoutText(text)) {
        const BitmapCharacter& g = quad.glyph;
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (atlas[(g.y + row) * font.getScaleW() + g.x + col])
                    lit.insert({penX + quad.left + col, penY + quad.top - 1 - row});
    }
    return lit;
}

// The box that holds every quad of the text: [left, right) x [bottom, top), rows from the
// bottom; empty (left == right) for a text without glyphs.
struct Box
{
    int left = 0, right = 0, bottom = 0, top = 0;
};

inline Box quadBox(const BitmapFontData& font, int penX, int penY, const char* text)
{
    Box box;
    bool first = true;
    for (const GlyphQuad& quad : font.layoutText(text)) {
        const BitmapCharacter& g = quad.glyph;
        if (g.width == 0 || g.height == 0)
            continue;
        const Box q{penX + quad.left, penX + quad.left + g.width, penY + quad.top - g.height,
                    penY + quad.top};
        if (first) {
            box = q;
            first = false;
        } else {
            box = {std::min(box.left, q.left), std::max(box.right, q.right),
                   std::min(box.bottom, q.bottom), std::max(box.top, q.top)};
        }
    }
    return box;
}

} // namespace textraster
