#include "processing/ColourProfile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include "processing/LcmsLibrary.h"

namespace kzm {
namespace {

// An embedded profile is hostile input like the rest of the file: a few hundred bytes can declare a
// colour table of hundreds of megabytes, which LittleCMS would allocate and clear before finding
// the table's data missing. Its allocations are therefore bounded: twice the largest profile a
// JPEG file can hold is far more than any real profile's table (a four-channel table of 33 points
// takes under 10 MB). A refused allocation is a profile LittleCMS cannot read.
constexpr cmsUInt32Number kMostBytesAtOnce = 32u << 20;

extern "C" {
static void* BoundedMalloc(cmsContext, cmsUInt32Number size) {
    return size <= kMostBytesAtOnce ? std::malloc(size) : nullptr;
}
static void BoundedFree(cmsContext, void* pointer) { std::free(pointer); }
static void* BoundedRealloc(cmsContext, void* pointer, cmsUInt32Number size) {
    return size <= kMostBytesAtOnce ? std::realloc(pointer, size) : nullptr;
}
}  // extern "C"

struct ContextDeleter {
    void operator()(cmsContext context) const { Lcms().DeleteContext(context); }
};
using TContextHandle = std::shared_ptr<std::remove_pointer_t<cmsContext>>;

// The LittleCMS context of every profile and transform made here, with the bounded allocations;
// none when it cannot be made. Conversions keep it alive as long as they live.
TContextHandle BoundedContext() {
    static cmsPluginMemHandler bounded = {
        {cmsPluginMagicNumber, LCMS_VERSION, cmsPluginMemHandlerSig, nullptr}, BoundedMalloc, BoundedFree, BoundedRealloc,
        nullptr, nullptr, nullptr};
    static const TContextHandle context(Lcms().CreateContext(&bounded, nullptr), ContextDeleter());
    return context.get() ? context : nullptr;
}

struct ProfileCloser {
    void operator()(void* profile) const { Lcms().CloseProfile(profile); }
};
using TProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { Lcms().DeleteTransform(transform); }
};
using TTransformHandle = std::unique_ptr<void, TransformDeleter>;

cmsUInt32Number PixelType(TProfiledPixels pixels) {
    switch (pixels) {
        case TProfiledPixels::Bgr: return TYPE_BGR_8;
        case TProfiledPixels::Inks: return TYPE_CMYK_8;
        case TProfiledPixels::InvertedInks: return TYPE_CMYK_8_REV;
    }
    return TYPE_BGR_8;
}

size_t BytesPerPixel(TProfiledPixels pixels) { return pixels == TProfiledPixels::Bgr ? 3 : 4; }

// Profiles that describe a device's colours. A device link, an abstract profile or a named-colour
// list is no description of a photograph's pixels.
bool DescribesDevice(cmsProfileClassSignature deviceClass) {
    return deviceClass == cmsSigInputClass || deviceClass == cmsSigDisplayClass || deviceClass == cmsSigOutputClass ||
           deviceClass == cmsSigColorSpaceClass;
}

// The colours the sRGB test converts, blue, green, red: every level of gray and of each channel
// alone (a tone curve that differs anywhere shows), and a grid of 18 levels a channel (0, 15, ...,
// 255) for mixtures, where other primaries or another white show.
std::vector<uint8_t> SrgbTestColours() {
    std::vector<uint8_t> colours;
    for (int level = 0; level < 256; ++level) {
        const auto v = static_cast<uint8_t>(level);
        colours.insert(colours.end(), {v, v, v, v, 0, 0, 0, v, 0, 0, 0, v});
    }
    for (int b = 0; b < 256; b += 15)
        for (int g = 0; g < 256; g += 15)
            for (int r = 0; r < 256; r += 15)
                colours.insert(colours.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
    return colours;
}

// True when the transform (blue, green, red in and out) keeps every test colour within one level
// on every channel: a profile that is sRGB in all but its bytes.
bool KeepsSrgb(cmsHTRANSFORM transform) {
    static const std::vector<uint8_t> colours = SrgbTestColours();
    std::vector<uint8_t> converted(colours.size());
    Lcms().DoTransform(transform, colours.data(), converted.data(), static_cast<cmsUInt32Number>(colours.size() / 3));
    for (size_t i = 0; i < colours.size(); ++i)
        if (std::abs(int{colours[i]} - int{converted[i]}) > 1) return false;
    return true;
}

}  // namespace

TColourConversion::TColourConversion(std::shared_ptr<void> context, void* transform, TProfiledPixels pixels)
    : context_(std::move(context)), transform_(transform), pixels_(pixels) {}

TColourConversion::~TColourConversion() { Lcms().DeleteTransform(transform_); }

void TColourConversion::ToSrgb(const uint8_t* pixels, uint8_t* bgr, size_t count) const {
    // cmsDoTransform takes a 32-bit count.
    constexpr size_t kMostAtOnce = std::numeric_limits<cmsUInt32Number>::max();
    const size_t inStep = BytesPerPixel(pixels_);
    while (count > 0) {
        const size_t now = count < kMostAtOnce ? count : kMostAtOnce;
        Lcms().DoTransform(transform_, pixels, bgr, static_cast<cmsUInt32Number>(now));
        pixels += now * inStep;
        bgr += now * 3;
        count -= now;
    }
}

std::shared_ptr<const TColourConversion> DecideColourConversion(const std::vector<uint8_t>& profile,
                                                                TProfiledPixels pixels) {
    if (profile.empty() || profile.size() > std::numeric_limits<cmsUInt32Number>::max()) return nullptr;
    if (LcmsLibrary() == nullptr) return nullptr;
    TContextHandle context = BoundedContext();
    if (!context) return nullptr;
    const TProfileHandle embedded(
        Lcms().OpenProfileFromMemTHR(context.get(), profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!embedded) return nullptr;
    const cmsColorSpaceSignature space = pixels == TProfiledPixels::Bgr ? cmsSigRgbData : cmsSigCmykData;
    if (Lcms().GetColorSpace(embedded.get()) != space || !DescribesDevice(Lcms().GetDeviceClass(embedded.get()))) return nullptr;
    const TProfileHandle srgb(Lcms().Create_sRGBProfileTHR(context.get()));
    if (!srgb) return nullptr;
    // Without the one-pixel cache a transform keeps no state between calls, so threads can share it.
    TTransformHandle transform(Lcms().CreateTransformTHR(context.get(), embedded.get(), PixelType(pixels), srgb.get(),
                                                     TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                                     cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE));
    if (!transform) return nullptr;
    if (pixels == TProfiledPixels::Bgr && KeepsSrgb(transform.get())) return nullptr;
    auto conversion = std::make_shared<const TColourConversion>(std::move(context), transform.get(), pixels);
    transform.release();
    return conversion;
}

}  // namespace kzm
