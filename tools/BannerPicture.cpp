/*
 * Paints the banner from back to front. The first pass sets every pixel to a mix of background and
 * band colour, so it has to come before the mark and the text. The two lines of text share a left
 * edge derived from the mark's width.
 */
#include "BannerPicture.h"

#include <cmath>

#include "Mark.h"
#include "PixelFont.h"

namespace kzm::tools {
namespace {

constexpr uint32_t kBackground = 0x000000;
constexpr uint32_t kBand = 0x3A3A3A;
constexpr uint32_t kLightGrey = 0xD2D2D6;
constexpr uint32_t kMarkGrey = 0x9A9A9E;
constexpr int kBandTop = 6;
constexpr int kCornerRadius = 10;
constexpr int kSamples = 4;  // per axis, to smooth the rounded corners

// Blends each 8-bit channel separately, rounding to nearest; share must stay within 0 to 1, or a
// channel could spill into its neighbour.
uint32_t Mix(uint32_t from, uint32_t to, double share) {
    auto channel = [&](int shift) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        return uint32_t(std::lround(a + (b - a) * share)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// Share of the pixel (x, y) that lies inside the band.
double BandCoverage(int x, int y) {
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
            const double px = x + (sx + 0.5) / kSamples;
            const double py = y + (sy + 0.5) / kSamples;
            if (py < kBandTop) continue;
            const double cy = kBandTop + kCornerRadius;
            // Stays -1 between the two corner columns, where only the top edge limits the band.
            double cx = -1;
            if (px < kCornerRadius) cx = kCornerRadius;
            if (px > kBannerWidth - kCornerRadius) cx = kBannerWidth - kCornerRadius;
            // Pixel (3, 8), near the corner centre (10, 16), keeps 10 of its 16 samples: coverage
            // 0.625, which Mix turns into 0x242424.
            if (cx >= 0 && py < cy && std::hypot(px - cx, py - cy) > kCornerRadius) continue;
            ++inside;
        }
    return double(inside) / (kSamples * kSamples);
}

}  // namespace

RgbImage DrawBannerPicture() {
    RgbImage image(kBannerWidth, kBannerHeight, kBackground);
    for (int y = 0; y < kBannerHeight; ++y)
        for (int x = 0; x < kBannerWidth; ++x) image.Set(x, y, Mix(kBackground, kBand, BandCoverage(x, y)));

    constexpr int markScale = 3;
    constexpr int markLeft = 12;
    constexpr int markTop = 10;
    DrawMark(image, markLeft, markTop, markScale, kLightGrey, kMarkGrey, kBand);

    const PixelFont& font = BannerFont();
    const int textLeft = markLeft + kMarkSize * markScale + 14;
    font.Draw(image, textLeft, 13, "Kelzamor", kLightGrey, 3);
    font.Draw(image, textLeft, 39, "Photograph Resizer", kLightGrey, 2);
    return image;
}

}  // namespace kzm::tools
