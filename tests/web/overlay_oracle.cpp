// The pixels the built-in font lights for one text, from its atlas in software, for the browser
// tests to check the page's overlay against:
//   web_overlay_oracle PEN_X PEN_Y TEXT
// prints {"base":B,"lineHeight":H,"width":W,"lit":[[x,y],...]}, rows counted from the bottom.
#include <cstdlib>
#include <iostream>

#include "BitmapFontData.h"
#include "TextRaster.h"
#include "fonts/fontCourier20.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: web_overlay_oracle PEN_X PEN_Y TEXT\n";
        return 2;
    }
    BitmapFontData font;
    font.parseDescriptor(fontCourier20);
    const int penX = std::atoi(argv[1]), penY = std::atoi(argv[2]);
    const char* text = argv[3];

    std::cout << "{\"base\":" << font.getBase() << ",\"lineHeight\":" << font.getLineHeight()
              << ",\"width\":" << font.getTextWidth(text) << ",\"lit\":[";
    const char* separator = "";
    for (const auto& [x, y] : textraster::litPixels(font, bitmapCourier20, penX, penY, text)) {
        std::cout << separator << "[" << x << "," << y << "]";
        separator = ",";
    }
    std::cout << "]}\n";
    return 0;
}
