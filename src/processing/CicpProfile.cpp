/*
 * Builds an ICC profile in memory from chromaticities and a tone curve. Both MakeRgbProfile
 * overloads pass RgbProfile a function that makes their curve, which it calls only once the
 * chromaticities have passed and LittleCMS is loaded. A failure at any step gives an empty vector,
 * and the handles release whatever was already made.
 */
#include "processing/CicpProfile.h"

#include <memory>

#include <lcms2.h>

#include "processing/LcmsLibrary.h"

namespace kzm {
namespace {

// Calls through the loaded library, so a handle may only hold a profile once LcmsLibrary has
// succeeded.
struct ProfileCloser {
    void operator()(void* profile) const { Lcms().CloseProfile(profile); }
};
struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { Lcms().FreeToneCurve(curve); }
};

// The curve from coded values to linear light, as LittleCMS's parametric curves write it.
std::unique_ptr<cmsToneCurve, CurveFreer> DecodingCurve(TTransferCurve curve) {
    switch (curve) {
        case TTransferCurve::Srgb: {
            // Y = ((a X + b) ^ g) for X >= d, Y = c X below it.
            const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
            // Type 4 takes its parameters in the order g, a, b, c, d. At the joint, 0.04045 /
            // 12.92 gives about 0.00313, where the power branch meets the line.
            return std::unique_ptr<cmsToneCurve, CurveFreer>(Lcms().BuildParametricToneCurve(nullptr, 4, parameters));
        }
        case TTransferCurve::Bt709: {
            // The inverse of V = 1.099 L ^ 0.45 - 0.099 (V = 4.5 L below 0.018).
            const cmsFloat64Number parameters[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
            // The threshold is on the coded side: 4.5 * 0.018 = 0.081.
            return std::unique_ptr<cmsToneCurve, CurveFreer>(Lcms().BuildParametricToneCurve(nullptr, 4, parameters));
        }
        case TTransferCurve::Gamma22: return std::unique_ptr<cmsToneCurve, CurveFreer>(Lcms().BuildGamma(nullptr, 2.2));
        case TTransferCurve::Gamma28: return std::unique_ptr<cmsToneCurve, CurveFreer>(Lcms().BuildGamma(nullptr, 2.8));
        case TTransferCurve::Linear: return std::unique_ptr<cmsToneCurve, CurveFreer>(Lcms().BuildGamma(nullptr, 1.0));
    }
    return nullptr;
}

// A NaN fails these comparisons and is refused too. A y of zero must not pass, since turning x, y
// into XYZ divides by it, and x + y above 1 would make the third coordinate negative.
bool Plausible(double x, double y) { return x > 0 && y > 0 && x < 1 && y < 1 && x + y <= 1; }

// The profile of these chromaticities with the curve that makeCurve builds once LittleCMS is loaded.
template <class MakeCurve>
std::vector<uint8_t> RgbProfile(const TChromaticities& c, MakeCurve makeCurve) {
    if (!Plausible(c.redX, c.redY) || !Plausible(c.greenX, c.greenY) || !Plausible(c.blueX, c.blueY) ||
        !Plausible(c.whiteX, c.whiteY))
        return {};
    if (LcmsLibrary() == nullptr) return {};
    const std::unique_ptr<cmsToneCurve, CurveFreer> toneCurve = makeCurve();
    if (!toneCurve) return {};
    const cmsCIExyY white = {c.whiteX, c.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries = {{c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
    // All three channels share one curve, which toneCurve still owns. It is declared before the
    // profile and therefore freed after the profile is closed.
    cmsToneCurve* curves[3] = {toneCurve.get(), toneCurve.get(), toneCurve.get()};
    const std::unique_ptr<void, ProfileCloser> profile(Lcms().CreateRGBProfile(&white, &primaries, curves));
    if (!profile) return {};
    cmsUInt32Number size = 0;
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size.
    if (!Lcms().SaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return {};
    std::vector<uint8_t> bytes(size);
    if (!Lcms().SaveProfileToMem(profile.get(), bytes.data(), &size)) return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace

std::vector<uint8_t> MakeRgbProfile(const TChromaticities& chromaticities, TTransferCurve curve) {
    return RgbProfile(chromaticities, [curve] { return DecodingCurve(curve); });
}

std::vector<uint8_t> MakeRgbProfile(const TChromaticities& chromaticities, double gamma) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(gamma > 0)) return {};
    return RgbProfile(chromaticities,
                      [gamma] { return std::unique_ptr<cmsToneCurve, CurveFreer>(Lcms().BuildGamma(nullptr, gamma)); });
}

}  // namespace kzm
