#pragma once
#include <cstdint>

namespace kzm {

// a * b / c on the exact 64-bit product, rounded to the nearest integer with halves rounded
// away from zero (up, for the non-negative arguments the processing uses). Returns -1 when c
// is 0 or the result does not fit in 32 bits, as the desktop function it stands in for does.
int MulDiv(int a, int b, int c);

// The same for non-negative a and b and c = 65536, the case of the resampler's inner loop.
inline uint32_t MulDiv65536(uint32_t a, uint32_t b) {
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b + 32768u) >> 16);
}

}  // namespace kzm
