#pragma once
// The rules every decoder follows when it turns its samples into the rows a sink asked for, stated
// once so that each format gives the same colours for the same samples.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace kzm {

// Each converter writes only the listed columns (ascending) when `columns` is given, every one of
// the `width` pixels otherwise; the others are left as they are.

// A 16-bit sample to 8 bits, rounded to the nearest: (v * 255 + 32895) >> 16, which is v / 257
// rounded, as libpng's png_set_scale_16 does it. Every format's deeper samples come to 8 bits by
// this one rule.
inline uint8_t EightBitSample(uint16_t v) { return static_cast<uint8_t>((uint32_t{v} * 255 + 32895) >> 16); }
// `count` 16-bit samples (in the machine's byte order) to 8 bits each.
void EightBitSamples(const uint16_t* samples, size_t count, uint8_t* out);

// Palette indices to blue, green, red: every pixel takes its palette colour; indices beyond the
// palette show black.
void PaletteToBgr(const uint8_t* indices, const std::vector<TPaletteEntry>& palette, int width,
                  const std::vector<int>* columns, uint8_t* bgr);

// Four inks (cyan, magenta, yellow, black) to blue, green, red by plain inversion, for a picture
// whose profile does not convert it: each colour channel is (255 - ink) (255 - black) / 255, rounded.
// `inverted`: the inks are stored with 0 as full ink (Adobe's way).
void InksToBgr(const uint8_t* inks, bool inverted, int width, const std::vector<int>* columns, uint8_t* bgr);

// Red, green, blue (and alpha after them when `alpha`) to blue, green, red. A transparent pixel is
// laid on white: value a + 255 (1 - a) for straight alpha, value + 255 (1 - a) where the value was
// already multiplied by its alpha (`premultiplied`), rounded.
void RgbToBgr(const uint8_t* rgb, bool alpha, bool premultiplied, int width, const std::vector<int>* columns,
              uint8_t* bgr);

// Gray (and alpha after it when `alpha`) to blue, green, red, each the gray level; a transparent
// pixel laid on white as RgbToBgr lays it.
void GrayToBgr(const uint8_t* gray, bool alpha, bool premultiplied, int width, const std::vector<int>* columns,
               uint8_t* bgr);

}  // namespace kzm
