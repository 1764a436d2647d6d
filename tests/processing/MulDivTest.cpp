#include <gtest/gtest.h>

#include "platform/MulDiv.h"
#include "processing/ResizeJob.h"

namespace kzm {
namespace {

struct MulDivCase {
    int a, b, c, expected;
};

TEST(MulDiv, RoundsToNearestWithHalvesUpOnExactProduct) {
    const MulDivCase cases[] = {
        {400, 1600, 1200, 533},   // 533.33
        {400, 1, 800, 1},         // exactly one half: rounded up
        {400, 1, 801, 0},         // just under one half
        {3, 1, 2, 2},             // 1.5
        {5, 1, 2, 3},             // 2.5: up, not to even
        {1599, 65536, 533, 196608},
        {1199, 65536, 400, 196444},
        {2047, 65536, 533, 251693},
        {1535, 65536, 400, 251494},
        {65535, 65535, 65535, 65535},  // product beyond 32 bits is kept exact
        {-3, 1, 2, -2},                // halves move away from zero
        {7, 3, 0, -1},                 // division by zero
        {0x7FFFFFFF, 4, 2, -1},        // result does not fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// Over the resampler's whole domain: a fraction below 2^16, a row weight up to 2^16.
TEST(MulDiv, FastFormAgreesOnTheResamplersArguments) {
    for (uint32_t fx : {0u, 1u, 21845u, 32768u, 43690u, 65535u})
        for (uint32_t w : {0u, 1u, 21846u, 43691u, 65535u, 65536u})
            EXPECT_EQ(MulDiv65536(fx, w), static_cast<uint32_t>(MulDiv(int(fx), int(w), 65536))) << fx << " " << w;
}

TEST(ReducedWidth, SizesForTargetHeight400) {
    const struct {
        int width, height, expected;
    } cases[] = {{1600, 1200, 533}, {1200, 1600, 300}, {3000, 2000, 600}, {800, 600, 533},
                 {401, 401, 400},   {1, 800, 1},       {1, 801, 1},       {1, 5000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ReducedWidth(400, c.width, c.height), c.expected) << c.width << "x" << c.height;
}

}  // namespace
}  // namespace kzm
