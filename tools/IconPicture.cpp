#include "IconPicture.h"

#include <stdexcept>

#include "Mark.h"

namespace kzm::tools {

RgbImage DrawIconPicture(int size) {
    if (size <= 0 || size % kMarkSize != 0) throw std::invalid_argument("icon size must be a multiple of 16");
    RgbImage image(size, size);
    DrawMark(image, 0, 0, size / kMarkSize, 0xFFFFFF, 0x8C8C8C, 0x000000);
    return image;
}

}  // namespace kzm::tools
