#pragma once
// libjpeg's YCbCr to RGB arithmetic for one pixel, as its build_ycc_rgb_table and ycc_rgb_convert
// (jdcolor.c) compute it: 16 fraction bits, each product rounded as the library rounds it, the
// green sum shifted right arithmetically, the result clamped to 0..255. The library keeps these
// products in tables; computed here they give the same integers. Shared by every conversion of
// ours that must give the library's bytes (RawYccRows, YccRowVectors).
#include <algorithm>
#include <cstdint>

namespace kzm::ycc {

constexpr int32_t Fixed(double x) { return static_cast<int32_t>(x * 65536.0 + 0.5); }
inline constexpr int32_t kHalf = int32_t{1} << 15;
inline constexpr int32_t kCrToRed = Fixed(1.40200);
inline constexpr int32_t kCbToBlue = Fixed(1.77200);
inline constexpr int32_t kCrToGreen = Fixed(0.71414);
inline constexpr int32_t kCbToGreen = Fixed(0.34414);

inline uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(std::min(std::max(value, 0), 255)); }

// One pixel's luma and (upsampled) chroma samples to blue, green, red.
inline void PixelToBgr(int32_t y, int32_t cb, int32_t cr, uint8_t* bgr) {
    cb -= 128;
    cr -= 128;
    bgr[0] = Clamp(y + ((kCbToBlue * cb + kHalf) >> 16));
    bgr[1] = Clamp(y + ((kHalf - kCbToGreen * cb - kCrToGreen * cr) >> 16));
    bgr[2] = Clamp(y + ((kCrToRed * cr + kHalf) >> 16));
}

}  // namespace kzm::ycc
