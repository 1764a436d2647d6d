#include "Mark.h"

namespace kzm::tools {
namespace {

// 'W' white, 'g' grey, '.' background.
constexpr const char* kMarkRows[kMarkSize] = {
    "................",  //
    ".gggggggggggggg.",  //
    ".g............g.",  //
    ".g..........W.g.",  //
    ".g.........W..g.",  //
    ".g........W...g.",  //
    ".g.....W.W....g.",  //
    ".g.....WW.....g.",  //
    ".g.....WWW....g.",  //
    ".gWWWWW.......g.",  //
    ".gWWWWW.......g.",  //
    ".gWWWWW.......g.",  //
    ".gWWWWW.......g.",  //
    ".gWWWWW.......g.",  //
    ".gggggggggggggg.",  //
    "................",  //
};

}  // namespace

void DrawMark(RgbImage& image, int x, int y, int scale, uint32_t white, uint32_t grey, uint32_t background) {
    for (int row = 0; row < kMarkSize; ++row)
        for (int column = 0; column < kMarkSize; ++column) {
            const char code = kMarkRows[row][column];
            const uint32_t colour = code == 'W' ? white : code == 'g' ? grey : background;
            image.Fill(x + column * scale, y + row * scale, x + (column + 1) * scale - 1, y + (row + 1) * scale - 1,
                       colour);
        }
}

}  // namespace kzm::tools
