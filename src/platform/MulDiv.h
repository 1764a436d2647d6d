#pragma once
// MulDiv: a * b / c with the rounding every size and every resampled byte depends on.
#include <cstdint>

namespace kzm {

// a * b / c on the exact 64-bit product, rounded to the nearest integer with halves rounded
// away from zero (up, for the non-negative arguments the processing uses). Returns -1 when c
// is 0 or the result does not fit in 32 bits, as the desktop function it stands in for does.
int MulDiv(int a, int b, int c);

// The same for c = 65536, a below 2^16 and b at most 2^16, the case of the resampler's inner loop:
// the product and the rounding half then fit in 32 bits, so no 64-bit arithmetic is needed.
inline uint32_t MulDiv65536(uint32_t a, uint32_t b) { return (a * b + 32768u) >> 16; }

}  // namespace kzm
