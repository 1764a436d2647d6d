#pragma once
// The reference a colour-converted copy is held against: LittleCMS in floating point, unoptimised,
// with the job's intent and black point compensation. The job's 8-bit conversion must meet it
// within one level.
#include <cstdint>
#include <vector>

namespace kzm::test {

// Converts pixels of the profile's space to sRGB. Pixels are blue, green, red, or 4 inks
// (`inks`; `inverted`: 0 is full ink, as Adobe's CMYK JPEG files store them); the result is blue,
// green, red.
std::vector<uint8_t> FloatingPointSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& pixels,
                                       bool inks = false, bool inverted = false);

// The largest difference of two samples at the same place (256 when the sizes differ).
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace kzm::test
