/*
 * Renders one 16 x 16 table of letters in two ways: as square blocks in an RgbImage and as SVG
 * text. Both walk the table row by row through MarkCode and turn a letter into a colour only when
 * drawing, so a change to the table changes both. The SVG leaves the margin out, while the bitmap
 * paints it in the outside colour.
 */
#include "Mark.h"

#include <cstdio>

namespace kzm::tools {
namespace {

// 'W' white, 'g' grey, '.' background inside the frame, ' ' the margin around it.
constexpr const char* kMarkRows[kMarkSize] = {
    "                ",  //
    " gggggggggggggg ",  //
    " g............g ",  //
    " g..........W.g ",  //
    " g.........W..g ",  //
    " g........W...g ",  //
    " g.....W.W....g ",  //
    " g.....WW.....g ",  //
    " g.....WWW....g ",  //
    " gWWWWW.......g ",  //
    " gWWWWW.......g ",  //
    " gWWWWW.......g ",  //
    " gWWWWW.......g ",  //
    " gWWWWW.......g ",  //
    " gggggggggggggg ",  //
    "                ",  //
};

char MarkCode(int row, int column) { return kMarkRows[row][column]; }

// The mask drops the bits above the low 24, so 0xFF00A0C0 gives #00A0C0. It also keeps the text at
// seven characters and the terminator, which is just what the buffer holds.
std::string Hex(uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(colour & 0xFFFFFF));
    return text;
}

}  // namespace

void DrawMark(RgbImage& image, int x, int y, int scale, uint32_t white, uint32_t grey, uint32_t background) {
    DrawMark(image, x, y, scale, white, grey, background, background);
}

void DrawMark(RgbImage& image, int x, int y, int scale, uint32_t white, uint32_t grey, uint32_t inside,
              uint32_t outside) {
    for (int row = 0; row < kMarkSize; ++row)
        for (int column = 0; column < kMarkSize; ++column) {
            const char code = MarkCode(row, column);
            const uint32_t colour = code == 'W' ? white : code == 'g' ? grey : code == '.' ? inside : outside;
            // Fill includes both ends, hence the - 1: with x 0 and scale 3, column 2 covers pixels
            // 6 to 8. A block outside the image makes RgbImage throw.
            image.Fill(x + column * scale, y + row * scale, x + (column + 1) * scale - 1, y + (row + 1) * scale - 1,
                       colour);
        }
}

std::string MarkSvg(uint32_t white, uint32_t grey, uint32_t inside) {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\""
        " shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < kMarkSize; ++row)
        for (int column = 0; column < kMarkSize;) {
            const char code = MarkCode(row, column);
            // end stops one past the run: in a row with five W from column 2 it becomes 7, which
            // gives one rectangle of width 5.
            int end = column + 1;
            while (end < kMarkSize && MarkCode(row, end) == code) ++end;
            if (code != ' ') {
                const uint32_t colour = code == 'W' ? white : code == 'g' ? grey : inside;
                svg += "  <rect x=\"" + std::to_string(column) + "\" y=\"" + std::to_string(row) + "\" width=\"" +
                       std::to_string(end - column) + "\" height=\"1\" fill=\"" + Hex(colour) + "\"/>\n";
            }
            column = end;
        }
    svg += "</svg>\n";
    return svg;
}

}  // namespace kzm::tools
