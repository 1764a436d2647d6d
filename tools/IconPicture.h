#pragma once
// The application icon MAINICON: the mark in white and grey on black, 16 x 16, and larger
// renderings of the same mark for desktops that show big icons.
#include <string>

#include "RgbImage.h"

namespace kzm::tools {

// size must be a multiple of 16.
RgbImage DrawIconPicture(int size);

// The desktop's icon for the program (the icon theme's sizes and the scalable one): the same mark
// with the photograph black inside its frame and the margin around the frame transparent, drawn
// in kThemeIconTransparent there. Sizes that are not a multiple of 16 (24) get the largest whole
// enlargement that fits, centred.
inline constexpr uint32_t kThemeIconTransparent = 0xFF00FF;
RgbImage DrawThemeIcon(int size);
std::string ThemeIconSvg();

}  // namespace kzm::tools
