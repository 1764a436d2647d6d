#pragma once
// How the program names itself to the desktop. The desktop file name is also the icon's name in
// the icon theme and the AppStream component id, so that the desktop finds all three together.
namespace kzm {

inline constexpr const char* kProgramTitle = "Kelzamor Photograph Resizer";
inline constexpr const char* kDesktopFileName = "example.kelzamor.KZMResize";
// MAINICON, and a larger rendering of the same mark.
inline constexpr const char* kMainIconResource = ":/kzmresize/pictures/mainicon-16.png";
inline constexpr const char* kLargeIconResource = ":/kzmresize/pictures/mainicon-128.png";

}  // namespace kzm
