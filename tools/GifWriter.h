#pragma once
// Writes a picture of at most 16 colours as a GIF89a file: one frame, a 16-entry global colour
// table, not interlaced, no transparent colour.
#include <cstdint>
#include <vector>

#include "RgbImage.h"

namespace kzm::tools {

// palette: up to 16 colours (0xRRGGBB); every pixel of image must be one of them. Unused table
// entries are written black.
std::vector<uint8_t> EncodeGif(const RgbImage& image, const std::vector<uint32_t>& palette);

}  // namespace kzm::tools
