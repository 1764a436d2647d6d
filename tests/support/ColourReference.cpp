/*
 * Turns packed pixel bytes into doubles, has LittleCMS convert them to sRGB one pixel at a time,
 * rounds them back to bytes, and measures how far two such buffers lie apart.
 */
#include "support/ColourReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <lcms2.h>

namespace kzm::test {

std::vector<uint8_t> FloatingPointSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& pixels,
                                       bool inks, bool inverted) {
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(in, inks ? TYPE_CMYK_DBL : TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(transform, nullptr);
    const size_t step = inks ? 4 : 3;
    std::vector<uint8_t> bgr;
    // Without a transform the result stays empty, and leftover bytes short of a whole pixel are
    // skipped.
    for (size_t at = 0; transform && at + step <= pixels.size(); at += step) {
        double device[4], rgb[3];
        if (inks) {
            // An inverted byte of 0 becomes 255 / 2.55 = 100, full ink.
            for (size_t c = 0; c < 4; ++c) device[c] = (inverted ? 255 - pixels[at + c] : pixels[at + c]) / 2.55;  // percent
        } else {
            for (size_t c = 0; c < 3; ++c) device[c] = pixels[at + 2 - c] / 255.0;
        }
        cmsDoTransform(transform, device, rgb, 1);
        // Clamped first, since a value outside 0 to 1 would not fit the byte; 0.5 gives 127.5,
        // rounded to 128.
        for (int c = 2; c >= 0; --c) bgr.push_back(static_cast<uint8_t>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255)));
    }
    if (transform) cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    if (in) cmsCloseProfile(in);
    return bgr;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

}  // namespace kzm::test
