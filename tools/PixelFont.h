#pragma once
// The two small pixel fonts of the window's pictures: the button font (one-pixel strokes, 9 rows
// from the top of a capital to the baseline) and the banner font (5 columns, 7 rows of capital
// height plus 2 rows of descender), drawn enlarged in the banner.
#include <cstdint>
#include <string>
#include <vector>

#include "RgbImage.h"

namespace kzm::tools {

struct PixelFont {
    int height = 0;  // rows of every glyph
    int gap = 1;     // blank columns between two glyphs
    // The rows of one character's glyph, '#' for a stroke; every row of a glyph has the same width.
    const std::vector<std::string>& Glyph(char c) const;

    // Width of the text in font pixels.
    int TextWidth(const std::string& text) const;
    // Draws the text with its top-left corner at (x, y), every font pixel a scale x scale block.
    void Draw(RgbImage& image, int x, int y, const std::string& text, uint32_t colour, int scale = 1) const;

    std::vector<std::pair<char, std::vector<std::string>>> glyphs;
};

const PixelFont& ButtonFont();
const PixelFont& BannerFont();

}  // namespace kzm::tools
