#pragma once
// Whole rows of a YCbCr picture made blue, green, red from the library's raw component rows, 16
// pixels at a time with the processor's 256-bit integer instructions (AVX2), with the same
// arithmetic as the library's fancy upsampling and colour conversion (see RawYccRows.h), so the
// same bytes. Converting every pixel of the rows a reduction reads this way costs a fraction of
// converting only its sampled pixels one at a time, and leaves out the rows it never reads, which
// the library's own conversion would make too.
#include <cstdint>

namespace kzm {

// True when this processor has the instructions (and this build the code) for ConvertYccRow.
bool YccRowVectorsAvailable();

// One row's chroma, as the raw rows hold it, for ConvertYccRow.
struct TYccRowChroma {
    // The chroma row at the luma row (for chroma halved down, the nearer of the two around it)
    // and, for chroma halved down only, the farther one; each holds `width` samples (chroma
    // width), and may be read up to 32 bytes beyond them.
    const uint8_t* cbNearer;
    const uint8_t* crNearer;
    const uint8_t* cbFarther;
    const uint8_t* crFarther;
    int width;
    bool halvedAcross;
    bool halvedDown;
    // For chroma halved down only: the filter's rounding of this row, 1 or 2 (see RawYccRows.h).
    int16_t downRounding;
};

// Converts the `width` pixels of one row: luma (readable up to 32 bytes beyond `width`) and its
// chroma into blue, green, red at `bgr` (3 * width bytes). `scratch` holds at least
// 2 * (chroma width + 48) values. Only when YccRowVectorsAvailable().
void ConvertYccRow(const uint8_t* luma, const TYccRowChroma& chroma, int width, int16_t* scratch, uint8_t* bgr);

}  // namespace kzm
