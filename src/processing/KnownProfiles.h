#pragma once
// Colour profiles that photographs often carry and that the colour decision finds to be sRGB,
// recognised by their bytes: a photograph that carries one needs neither LittleCMS loaded nor its
// decision made, which at the first photograph of a run costs more than decoding a small
// photograph whole. The decision for any other profile is LittleCMS's, as before.
#include <cstdint>
#include <vector>

namespace kzm {

// True for the exact bytes of a profile known to be sRGB for blue, green, red pixels.
bool IsWellKnownSrgbProfile(const std::vector<uint8_t>& profile);

}  // namespace kzm
