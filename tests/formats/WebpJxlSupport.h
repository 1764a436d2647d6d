#pragma once
// What the WebP and JPEG XL tests share: pictures made from a fixture's own pixels as the program
// should show them, the job's resampling of a whole picture, and the colour reference.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <lcms2.h>

#include "platform/Bitmap.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"
#include "support/TestSupport.h"

namespace kzm::test {

// 8-bit samples (gray or red, green, blue; alpha after them when `alpha`, straight) as a 24-bit
// picture of blue, green, red, laid on white by the rule every decoder follows.
inline TBitmap PictureOf(const uint8_t* samples, int width, int height, int channels, bool alpha) {
    TBitmap picture = SizedPicture(width, height);
    const int step = channels + (alpha ? 1 : 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = samples + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * step;
            const unsigned a = alpha ? in[channels] : 255;
            for (int c = 0; c < 3; ++c) {
                const unsigned value = channels == 1 ? in[0] : in[2 - c];
                out[x * 3 + c] = static_cast<uint8_t>((value * a + 255 * (255 - a) + 127) / 255);
            }
        }
    }
    return picture;
}
inline TBitmap PictureOf(const std::vector<uint8_t>& samples, int width, int height, int channels, bool alpha) {
    return PictureOf(samples.data(), width, height, channels, alpha);
}

// The picture resampled to the copies' height by the one resampler.
inline TBitmap Reduced(TBitmap picture) {
    TBitmap reduced = SizedPicture(ReducedWidth(kTargetHeight, picture.Width(), picture.Height()), kTargetHeight);
    ResampleBitmap(picture, reduced);
    return reduced;
}

inline int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}
inline double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// LittleCMS converting blue, green, red pixels to sRGB in floating point, unoptimised, with the
// job's intent and black point compensation: the reference the job must meet within one level.
inline std::vector<uint8_t> FloatingPointSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& bgr) {
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(in, TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
    std::vector<uint8_t> out;
    for (size_t at = 0; transform && at + 3 <= bgr.size(); at += 3) {
        double device[3], rgb[3];
        for (size_t c = 0; c < 3; ++c) device[c] = bgr[at + 2 - c] / 255.0;
        cmsDoTransform(transform, device, rgb, 1);
        for (int c = 2; c >= 0; --c) out.push_back(static_cast<uint8_t>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255)));
    }
    if (transform) cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    if (in) cmsCloseProfile(in);
    return out;
}

// Seconds a call takes.
template <class Call>
double SecondsOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kzm::test
