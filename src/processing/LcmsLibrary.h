#pragma once
// LittleCMS, loaded the first time a photograph's colour profile is looked at rather than when the
// program starts. Most photographs carry no profile, or none but sRGB's, and a run that meets none
// should not pay for mapping and relocating the library at every start. Only the calls the colour
// code makes are looked up.
#include <lcms2.h>

#include "processing/LoadedLibrary.h"

namespace kzm {

#define KZM_LCMS_CALLS(CALL)            \
    CALL(cms, CreateContext)            \
    CALL(cms, DeleteContext)            \
    CALL(cms, OpenProfileFromMemTHR)    \
    CALL(cms, Create_sRGBProfileTHR)    \
    CALL(cms, CreateRGBProfile)         \
    CALL(cms, CloseProfile)             \
    CALL(cms, GetColorSpace)            \
    CALL(cms, GetDeviceClass)           \
    CALL(cms, SaveProfileToMem)         \
    CALL(cms, CreateTransformTHR)       \
    CALL(cms, DeleteTransform)          \
    CALL(cms, DoTransform)              \
    CALL(cms, BuildGamma)               \
    CALL(cms, BuildParametricToneCurve) \
    CALL(cms, FreeToneCurve)

struct TLcmsLibrary {
    KZM_LCMS_CALLS(KZM_DECLARE_CALL)
};

// The library with every call above found, loaded once for the process; nullptr when it is not
// installed or lacks a call, so that profiles are not used (the pixels are taken as they are) while
// everything else works.
const TLcmsLibrary* LcmsLibrary();

// The library, for code that runs only once LcmsLibrary() has given it.
inline const TLcmsLibrary& Lcms() { return *LcmsLibrary(); }

}  // namespace kzm
