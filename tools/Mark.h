#pragma once
// The product's mark: a grey photograph frame with a white reduced copy in its lower left corner
// and a white arrow pointing into it. Drawn as 16 x 16 pixels; larger renderings enlarge every
// pixel to a square block so that they stay the same mark.
#include <cstdint>
#include <string>

#include "RgbImage.h"

namespace kzm::tools {

inline constexpr int kMarkSize = 16;

// Draws the mark with its top-left corner at (x, y), each mark pixel a scale x scale block, in
// the given colours for the white part, the grey part and the background.
void DrawMark(RgbImage& image, int x, int y, int scale, uint32_t white, uint32_t grey, uint32_t background);

// The same with two backgrounds: inside the grey frame (the photograph) and the one-pixel margin
// around it, so that an icon can leave the margin transparent and keep the photograph dark.
void DrawMark(RgbImage& image, int x, int y, int scale, uint32_t white, uint32_t grey, uint32_t inside,
              uint32_t outside);

// The mark as an SVG document of 16 x 16 user units: one rectangle for each run of a colour on
// a row, the margin left out (transparent), so that it scales to any size as the same squares.
std::string MarkSvg(uint32_t white, uint32_t grey, uint32_t inside);

}  // namespace kzm::tools
