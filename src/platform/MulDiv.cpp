/*
 * Divides magnitudes and puts the sign back last, so that halves round away from zero on either
 * side.
 */
#include "platform/MulDiv.h"

#include <cstdlib>
#include <limits>

namespace kzm {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
    // Widened before negating, because the lowest int has no positive counterpart in 32 bits.
    const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    // For 7 * 1 / 2 this is (7 + 1) / 2 = 4; for -7 the result is -4.
    const uint64_t rounded = (magnitude + divisor / 2) / divisor;
    if (rounded > static_cast<uint64_t>(std::numeric_limits<int>::max())) return -1;
    const int result = static_cast<int>(rounded);
    return negative ? -result : result;
}

}  // namespace kzm
