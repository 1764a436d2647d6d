#pragma once
// The banner across the top of the window: a dark grey band with rounded upper corners on black,
// carrying at its left the product's mark and name in light grey.
#include "RgbImage.h"

namespace kzm::tools {

inline constexpr int kBannerWidth = 630;
inline constexpr int kBannerHeight = 63;

RgbImage DrawBannerPicture();

}  // namespace kzm::tools
