#pragma once
// An ICC profile made from coded colour parameters: the primaries and transfer characteristics
// that video-style formats (a HEIF file's 'nclx' colour box) state instead of embedding a
// profile. The profile then takes the same way through the colour decision as an embedded one.
#include <cstdint>
#include <vector>

namespace kzm {

// Chromaticities (CIE x, y) of the red, green and blue primaries and of the white point.
struct TChromaticities {
    double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
};

// Transfer characteristics a photograph's SDR pixel values may be coded in.
enum class TTransferCurve {
    Srgb,     // IEC 61966-2-1: the sRGB curve
    Bt709,    // ITU-R BT.709, BT.601, BT.2020 (10 and 12 bits): the same curve
    Gamma22,  // BT.470 System M
    Gamma28,  // BT.470 System B, G
    Linear,
};

// The RGB display profile with these primaries, white point and curve, as ICC bytes; empty when
// LittleCMS cannot make one (chromaticities that describe no colour space).
std::vector<uint8_t> MakeRgbProfile(const TChromaticities& chromaticities, TTransferCurve curve);
// The same with a plain power curve, linear light = value ^ gamma, as a PNG file's gAMA chunk
// states it (gamma the inverse of the chunk's value); empty also for a gamma that is not positive.
std::vector<uint8_t> MakeRgbProfile(const TChromaticities& chromaticities, double gamma);

}  // namespace kzm
