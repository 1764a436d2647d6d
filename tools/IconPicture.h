#pragma once
// The application icon MAINICON: the mark in white and grey on black, 16 x 16, and larger
// renderings of the same mark for desktops that show big icons.
#include "RgbImage.h"

namespace kzm::tools {

// size must be a multiple of 16.
RgbImage DrawIconPicture(int size);

}  // namespace kzm::tools
