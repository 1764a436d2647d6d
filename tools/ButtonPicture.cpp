#include "ButtonPicture.h"

#include <stdexcept>

#include "PixelFont.h"

namespace kzm::tools {
namespace {

// First column inside the rounded outline on each row (mirrored on the right).
constexpr int kOutlineInset[kButtonHeight] = {4, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 4};
// First column of the glossy grey on rows 1 to 10; its lower corners are rounded too.
constexpr int kGlossInset[11] = {0, 3, 2, 2, 1, 1, 1, 1, 1, 2, 3};
constexpr int kWordTop = 5;

}  // namespace

RgbImage DrawButtonPicture(const std::string& word) {
    RgbImage image(kButtonWidth, kButtonHeight, kButtonOutside);
    const int last = kButtonWidth - 1;
    for (int y = 0; y < kButtonHeight; ++y) {
        const int inset = kOutlineInset[y];
        // The outline: black along the top, bottom and round corners, grey down the straight sides.
        const bool straightSide = inset == 0;
        image.Fill(inset, y, last - inset, y, kButtonBlack);
        if (straightSide) {
            image.Set(0, y, kButtonEdgeGrey);
            image.Set(last, y, kButtonEdgeGrey);
        }
        if (y >= 1 && y <= 10) image.Fill(kGlossInset[y], y, last - kGlossInset[y], y, kButtonUpperGrey);
    }

    const PixelFont& font = ButtonFont();
    const int width = font.TextWidth(word);
    if (width > kButtonWidth - 4) throw std::invalid_argument("word too wide for a button");
    // Centred; an odd remainder leaves the extra column on the left.
    const int left = (kButtonWidth - width + 1) / 2;
    font.Draw(image, left, kWordTop, word, kButtonWord);
    return image;
}

}  // namespace kzm::tools
