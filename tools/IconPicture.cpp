/*
 * Renders the program's mark as square images or SVG by choosing the scale, offset and colours for
 * DrawMark and MarkSvg.
 */
#include "IconPicture.h"

#include <stdexcept>

#include "Mark.h"

namespace kzm::tools {

RgbImage DrawIconPicture(int size) {
    // Zero passes the remainder test, so it is excluded separately.
    if (size <= 0 || size % kMarkSize != 0) throw std::invalid_argument("icon size must be a multiple of 16");
    RgbImage image(size, size);
    DrawMark(image, 0, 0, size / kMarkSize, 0xFFFFFF, 0x8C8C8C, 0x000000);
    return image;
}

namespace {
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x8C8C8C, kBlack = 0x000000;
}

RgbImage DrawThemeIcon(int size) {
    const int scale = size / kMarkSize;
    if (scale < 1) throw std::invalid_argument("an icon is at least 16 pixels");
    RgbImage image(size, size, kThemeIconTransparent);
    // At 24 pixels the scale is 1 and the offset (24 - 16) / 2 = 4.
    const int offset = (size - scale * kMarkSize) / 2;
    DrawMark(image, offset, offset, scale, kWhite, kGrey, kBlack, kThemeIconTransparent);
    return image;
}

std::string ThemeIconSvg() { return MarkSvg(kWhite, kGrey, kBlack); }

}  // namespace kzm::tools
