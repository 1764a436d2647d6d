#pragma once
// The Find and Resize picture-buttons: 71 x 20 glossy rounded buttons with the word in white.
#include <cstdint>
#include <string>

#include "RgbImage.h"

namespace kzm::tools {

inline constexpr int kButtonWidth = 71;
inline constexpr int kButtonHeight = 20;

// The five colours of a button picture.
inline constexpr uint32_t kButtonOutside = 0xEBEBEF;  // the panel's colour, outside the rounded corners
inline constexpr uint32_t kButtonEdgeGrey = 0x767678;  // left and right edges
inline constexpr uint32_t kButtonUpperGrey = 0x3A3A3A;  // the glossy upper part
inline constexpr uint32_t kButtonBlack = 0x000000;
inline constexpr uint32_t kButtonWord = 0xFFFFFF;

RgbImage DrawButtonPicture(const std::string& word);

}  // namespace kzm::tools
