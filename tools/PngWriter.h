#pragma once
// Writes a picture as a 24-bit PNG file (8 bits per sample, RGB, no alpha, not interlaced),
// compressed as far as the project's own deflate encoder goes (Deflate.h), so the bytes depend on
// nothing but the pixels: no compression library version can change them.
#include <cstdint>
#include <vector>

#include "RgbImage.h"

namespace kzm::tools {

std::vector<uint8_t> EncodePng(const RgbImage& image);

// The same as a 32-bit PNG (RGB and alpha): every pixel of the colour `transparent` becomes a
// fully transparent black pixel, every other one is opaque.
std::vector<uint8_t> EncodePngWithTransparency(const RgbImage& image, uint32_t transparent);

}  // namespace kzm::tools
