/*
 * Turns rows of decoded samples into 8-bit samples or into blue, green, red bytes, one row a call.
 * Given a list of columns, the converters to blue, green, red write just those pixels, each at its
 * own place in the row, and leave the other output bytes as they were. Alpha does not reach the
 * output: the pixel is laid on white here.
 */
#include "processing/PixelRows.h"

#include <algorithm>
#include <cstddef>

namespace kzm {
namespace {

// Calls convert(x) for each listed column, or for every column of the row.
template <class Convert>
void ForColumns(int width, const std::vector<int>* columns, Convert convert) {
    if (columns == nullptr) {
        for (int x = 0; x < width; ++x) convert(static_cast<ptrdiff_t>(x));
        return;
    }
    for (const int x : *columns)
        if (x < width) convert(static_cast<ptrdiff_t>(x));
}

// A sample laid on white by its alpha: value a + 255 (1 - a), or, where the value was already
// multiplied by its alpha, value + 255 (1 - a); rounded.
inline uint8_t OverWhite(unsigned value, unsigned alpha, bool premultiplied) {
    // The cap matters where a premultiplied value exceeds its alpha: 200 at alpha 100 makes 355,
    // which the cast would wrap to 99. In the other case 127 rounds the division to the nearest:
    // 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177.
    return static_cast<uint8_t>(premultiplied ? std::min(255u, value + 255 - alpha)
                                              : (value * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

void EightBitSamples(const uint16_t* samples, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) out[i] = EightBitSample(samples[i]);
}

void PaletteToBgr(const uint8_t* indices, const std::vector<TPaletteEntry>& palette, int width,
                  const std::vector<int>* columns, uint8_t* bgr) {
    if (columns == nullptr) {
        PaletteRowToBgr(indices, width, palette, bgr);
        return;
    }
    ForColumns(width, columns, [&](ptrdiff_t x) {
        const size_t index = indices[x];
        // An index past the palette's end takes a default entry instead of reading beyond the
        // vector.
        const TPaletteEntry colour = index < palette.size() ? palette[index] : TPaletteEntry{};
        uint8_t* out = bgr + 3 * x;
        out[0] = colour.blue;
        out[1] = colour.green;
        out[2] = colour.red;
    });
}

void InksToBgr(const uint8_t* inks, bool inverted, int width, const std::vector<int>* columns, uint8_t* bgr) {
    ForColumns(width, columns, [&](ptrdiff_t x) {
        const uint8_t* ink = inks + 4 * x;
        unsigned c = ink[0], m = ink[1], y = ink[2], k = ink[3];
        // Stored plainly, 255 is full ink; what is left of white is 255 minus it.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        uint8_t* out = bgr + 3 * x;
        // Yellow ink holds back blue, magenta green and cyan red, and black dims all three. Plain
        // inks of yellow 55 and black 155 leave 200 and 100, so blue is (20000 + 127) / 255 = 78.
        out[0] = static_cast<uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<uint8_t>((c * k + 127) / 255);
    });
}

void RgbToBgr(const uint8_t* rgb, bool alpha, bool premultiplied, int width, const std::vector<int>* columns,
              uint8_t* bgr) {
    if (!alpha) {
        ForColumns(width, columns, [&](ptrdiff_t x) {
            const uint8_t* in = rgb + 3 * x;
            uint8_t* out = bgr + 3 * x;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        });
        return;
    }
    ForColumns(width, columns, [&](ptrdiff_t x) {
        const uint8_t* in = rgb + 4 * x;
        uint8_t* out = bgr + 3 * x;
        // Index 2 - c reverses red, green, blue; the fourth byte is the alpha of all three.
        for (int c = 0; c < 3; ++c) out[c] = OverWhite(in[2 - c], in[3], premultiplied);
    });
}

void GrayToBgr(const uint8_t* gray, bool alpha, bool premultiplied, int width, const std::vector<int>* columns,
               uint8_t* bgr) {
    ForColumns(width, columns, [&](ptrdiff_t x) {
        // With alpha, level and alpha alternate, so pixel x starts at byte 2 * x; without it, each
        // pixel is one byte.
        const uint8_t level = alpha ? OverWhite(gray[2 * x], gray[2 * x + 1], premultiplied) : gray[x];
        uint8_t* out = bgr + 3 * x;
        out[0] = out[1] = out[2] = level;
    });
}

}  // namespace kzm
