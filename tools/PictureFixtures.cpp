/*
 * Computes test pictures from pixel positions alone, so equal arguments give equal samples; the
 * 16-bit picture is derived from the 8-bit one, sample by sample.
 */
#include "PictureFixtures.h"

namespace kzm::fixtures {

std::vector<uint8_t> TestPixels(int width, int height, bool alpha) {
    const size_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * channels;
            const bool top = y < height / 2;
            if (top && x < width / 2) {
                p[0] = p[1] = p[2] = 255;
            } else if (top) {
                p[0] = p[1] = p[2] = 0;
            } else {
                p[0] = static_cast<uint8_t>(40 + 180 * x / width);
                p[1] = static_cast<uint8_t>(30 + 200 * y / height);
                p[2] = static_cast<uint8_t>(200 - 150 * (x + y) / (width + height));
            }
            // The divisor is width - 1 so that the last column reaches 0: width 5 gives 255, 192,
            // 128, 64, 0. A width of 1 divides by 1 instead of zero.
            if (alpha) p[3] = static_cast<uint8_t>(255 - 255 * x / (width > 1 ? width - 1 : 1));
        }
    }
    return pixels;
}

std::vector<uint16_t> DeepTestPixels(int width, int height, bool alpha) {
    const std::vector<uint8_t> shallow = TestPixels(width, height, alpha);
    std::vector<uint16_t> deep(shallow.size());
    for (size_t i = 0; i < shallow.size(); ++i) {
        const int offset = static_cast<int>((i * 37) % 256) - 128;
        // White is 255 * 257 = 65535 and black is 0, so an offset can push the level out of range;
        // it is clamped rather than left to wrap.
        const int level = shallow[i] * 257 + offset;
        deep[i] = static_cast<uint16_t>(level < 0 ? 0 : level > 65535 ? 65535 : level);
    }
    return deep;
}

}  // namespace kzm::fixtures
