/*
 * Builds ICC profiles in memory through LittleCMS and splices them into JPEG files. The profile
 * functions create a handle, pass it through Checked so that a null one becomes an exception, and
 * serialise it with Saved, so callers receive bytes and the handle closes on return. The press
 * profile samples a formula over a grid of ink amounts, using a temporary transform from linear
 * sRGB to Lab. The JPEG half is byte work: IccSegments cuts and numbers a profile, and
 * WithSegments inserts the pieces near the start of the file.
 */
#include "IccFixtures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <lcms2.h>

namespace kzm::fixtures {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using TProfile = std::unique_ptr<void, ProfileCloser>;

struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using TCurve = std::unique_ptr<cmsToneCurve, CurveFreer>;

struct MluFreer {
    void operator()(cmsMLU* mlu) const { cmsMLUfree(mlu); }
};

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

TProfile Checked(cmsHPROFILE profile) {
    if (!profile) throw std::runtime_error("LittleCMS could not make a profile");
    return TProfile(profile);
}

void Describe(cmsHPROFILE profile, const char* text) {
    const std::unique_ptr<cmsMLU, MluFreer> mlu(cmsMLUalloc(nullptr, 1));
    if (!mlu || !cmsMLUsetASCII(mlu.get(), "en", "US", text) ||
        !cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu.get()))
        throw std::runtime_error("LittleCMS could not describe a profile");
}

// Saves twice: with a null buffer LittleCMS reports just the size needed, and the second call
// fills a vector of that size.
std::vector<uint8_t> Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size)) throw std::runtime_error("LittleCMS could not save a profile");
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) throw std::runtime_error("LittleCMS could not save a profile");
    bytes.resize(size);
    return bytes;
}

const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};

// The three channels share one curve, which stays the caller's because the profile stores copies.
// The casts are there because LittleCMS's parameter is not const.
std::vector<uint8_t> RgbProfile(const cmsCIExyYTRIPLE& primaries, const cmsToneCurve* curve, const char* description) {
    cmsToneCurve* curves[3] = {const_cast<cmsToneCurve*>(curve), const_cast<cmsToneCurve*>(curve),
                               const_cast<cmsToneCurve*>(curve)};
    const TProfile profile = Checked(cmsCreateRGBProfile(&kD65, &primaries, curves));
    Describe(profile.get(), description);
    return Saved(profile.get());
}

TCurve SrgbCurve() {
    // IEC 61966-2-1: a linear foot, then gamma 2.4 (LittleCMS's parametric curve type 4).
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    // The curve is (a*x + b)^gamma from the fifth parameter upwards and c*x below it. At x =
    // 0.04045 both branches give about 0.0031, so the two parts meet without a jump.
    TCurve curve(cmsBuildParametricToneCurve(nullptr, 4, parameters));
    if (!curve) throw std::runtime_error("LittleCMS could not make a tone curve");
    return curve;
}

TCurve GammaCurve(double gamma) {
    TCurve curve(cmsBuildGamma(nullptr, gamma));
    if (!curve) throw std::runtime_error("LittleCMS could not make a tone curve");
    return curve;
}

// The press: each ink absorbs most of its own third of the light and a little of the others';
// dot gain darkens the mid-tones; the paper is white (D50) and full ink leaves some light.
// Reflectances are linear-light sRGB, turned into Lab by LittleCMS.
int PressInksToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    // An exponent below 1 raises partial ink and leaves the ends alone: 0 stays 0, 65535 stays 1,
    // and 32768 becomes about 0.57.
    auto ink = [&](int i) { return std::pow(in[i] / 65535.0, 0.8); };  // dot gain
    const double c = ink(0), m = ink(1), y = ink(2), k = ink(3);
    const double black = 1 - 0.92 * k;
    // The inks multiply, so each reflectance stays above 0 and at most 1. Full cyan alone gives
    // 0.07, 0.75 and 0.92.
    const double rgb[3] = {(1 - 0.93 * c) * (1 - 0.12 * m) * (1 - 0.02 * y) * black,
                           (1 - 0.25 * c) * (1 - 0.90 * m) * (1 - 0.10 * y) * black,
                           (1 - 0.08 * c) * (1 - 0.30 * m) * (1 - 0.88 * y) * black};
    cmsCIELab lab;
    // The cargo is the transform that PressCmykProfile hands to the sampler; its formats, three
    // doubles in and a cmsCIELab out, must match these variables.
    cmsDoTransform(cargo, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

}  // namespace

std::vector<uint8_t> SrgbProfile() {
    const TProfile profile = Checked(cmsCreate_sRGBProfile());
    return Saved(profile.get());
}

std::vector<uint8_t> DisplayP3Profile(const char* description) {
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // The temporary curve lives until the end of the full expression, so the raw pointer stays
    // valid throughout RgbProfile.
    return RgbProfile(primaries, SrgbCurve().get(), description);
}

std::vector<uint8_t> AdobeRgbProfile() {
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // The division must be in floating point: it gives 2.19921875, where integers would give 2.
    return RgbProfile(primaries, GammaCurve(563.0 / 256).get(), "Adobe RGB (1998) primaries");
}

std::vector<uint8_t> GrayProfile() {
    const TProfile profile = Checked(cmsCreateGrayProfile(cmsD50_xyY(), GammaCurve(2.2).get()));
    Describe(profile.get(), "Gray gamma 2.2");
    return Saved(profile.get());
}

std::vector<uint8_t> PressCmykProfile() {
    const TCurve linear = GammaCurve(1.0);
    cmsToneCurve* curves[3] = {linear.get(), linear.get(), linear.get()};
    const cmsCIExyYTRIPLE srgbPrimaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const TProfile linearSrgb = Checked(cmsCreateRGBProfile(&kD65, &srgbPrimaries, curves));
    const TProfile lab = Checked(cmsCreateLab4Profile(nullptr));
    // The linear curves above let the reflectances enter unencoded. With the relative colorimetric
    // intent, bare paper (1, 1, 1) becomes Lab white, L = 100.
    const std::unique_ptr<void, TransformDeleter> toLab(cmsCreateTransform(
        linearSrgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    if (!toLab) throw std::runtime_error("LittleCMS could not make a transform");

    const TProfile profile = Checked(cmsCreateProfilePlaceholder(nullptr));
    // The version has to be set before the table is written, since LittleCMS picks the form of an
    // AToB tag by it; cmsFloat2LabEncoded likewise uses the version 4 encoding of Lab.
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    Describe(profile.get(), "Press CMYK (test)");
    if (!cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ()))
        throw std::runtime_error("LittleCMS could not write the white point");

    // The table between identity curves: the form of an AToB tag ("A" curves, table, "B" curves).
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    bool made = pipeline != nullptr;
    // All three stages are allocated before the first pass of the loop, so the loop runs to its
    // end even after a failure, to insert or free each one.
    for (cmsStage* stage : {cmsStageAllocToneCurves(nullptr, 4, nullptr), cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr),
                            cmsStageAllocToneCurves(nullptr, 3, nullptr)}) {
        // Nine points for each of four inks make 9^4 = 6561 calls of PressInksToLab. After an
        // earlier failure the sampling is skipped.
        if (stage && cmsStageType(stage) == cmsSigCLutElemType)
            made = made && cmsStageSampleCLut16bit(stage, PressInksToLab, toLab.get(), 0);
        // An inserted stage belongs to the pipeline and must not be freed here.
        if (made && stage && cmsPipelineInsertStage(pipeline, cmsAT_END, stage)) continue;
        made = false;
        if (stage) cmsStageFree(stage);
    }
    // The profile keeps its own copy of the pipeline, which is therefore freed on success and
    // failure alike, before the throw.
    const bool written = made && cmsWriteTag(profile.get(), cmsSigAToB0Tag, pipeline);
    if (pipeline) cmsPipelineFree(pipeline);
    if (!written) throw std::runtime_error("LittleCMS could not write the press table");
    return Saved(profile.get());
}

std::vector<std::vector<uint8_t>> IccSegments(const std::vector<uint8_t>& profile, size_t chunkSize) {
    // The 16-bit segment length covers itself (2), the name (12), the two counters (2) and the
    // data, which leaves 65535 - 16 = 65519. A chunk size of 0 becomes 1, so the division below is
    // defined.
    chunkSize = std::clamp<size_t>(chunkSize, 1, 65519);
    // Rounds up: 100000 bytes at the default size give two chunks, of 65519 and 34481 bytes. An
    // empty profile still gives one segment, without data.
    const size_t count = std::max<size_t>(1, (profile.size() + chunkSize - 1) / chunkSize);
    if (count > 255) throw std::invalid_argument("a profile takes at most 255 chunks");
    std::vector<std::vector<uint8_t>> segments;
    for (size_t i = 0; i < count; ++i) {
        const size_t begin = i * chunkSize;
        const size_t end = std::min(profile.size(), begin + chunkSize);
        const size_t length = 2 + 12 + 2 + (end - begin);
        // The marker, its length, "ICC_PROFILE" with its terminating zero, this chunk's number and
        // the count, in one piece, then the chunk: the segment is sized once and filled in order.
        const uint8_t header[] = {0xFF, 0xE2, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                                  'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0,
                                  static_cast<uint8_t>(i + 1), static_cast<uint8_t>(count)};
        std::vector<uint8_t> segment;
        segment.reserve(sizeof header + (end - begin));
        segment.insert(segment.end(), std::begin(header), std::end(header));
        segment.insert(segment.end(), profile.begin() + static_cast<ptrdiff_t>(begin),
                       profile.begin() + static_cast<ptrdiff_t>(end));
        segments.push_back(std::move(segment));
    }
    return segments;
}

std::vector<uint8_t> WithSegments(const std::vector<uint8_t>& jpeg, const std::vector<std::vector<uint8_t>>& segments) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("not a JPEG file");
    size_t at = 2;
    // The stored length counts its own two bytes but not the marker, hence the extra 2: a length
    // of 16 moves the insertion point from 2 to 20.
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0 && jpeg.size() >= 6) at += 2 + ((size_t{jpeg[4]} << 8) | jpeg[5]);
    std::vector<uint8_t> bytes(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(at));
    for (const auto& segment : segments) bytes.insert(bytes.end(), segment.begin(), segment.end());
    bytes.insert(bytes.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
    return bytes;
}

std::vector<uint8_t> WithIccProfile(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& profile,
                                    size_t chunkSize) {
    return WithSegments(jpeg, IccSegments(profile, chunkSize));
}

}  // namespace kzm::fixtures
