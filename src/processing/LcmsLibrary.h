#pragma once
// LittleCMS, loaded the first time a photograph's colour profile is looked at rather than when the
// program starts. Most photographs carry no profile, or none but sRGB's, and a run that meets none
// should not pay for mapping and relocating the library at every start. Only the calls the colour
// code makes are looked up.
#include <lcms2.h>

namespace kzm {

struct TLcmsLibrary {
    decltype(&cmsCreateContext) CreateContext;
    decltype(&cmsDeleteContext) DeleteContext;
    decltype(&cmsOpenProfileFromMemTHR) OpenProfileFromMemTHR;
    decltype(&cmsCreate_sRGBProfileTHR) Create_sRGBProfileTHR;
    decltype(&cmsCreateRGBProfile) CreateRGBProfile;
    decltype(&cmsCloseProfile) CloseProfile;
    decltype(&cmsGetColorSpace) GetColorSpace;
    decltype(&cmsGetDeviceClass) GetDeviceClass;
    decltype(&cmsSaveProfileToMem) SaveProfileToMem;
    decltype(&cmsCreateTransformTHR) CreateTransformTHR;
    decltype(&cmsDeleteTransform) DeleteTransform;
    decltype(&cmsDoTransform) DoTransform;
    decltype(&cmsBuildGamma) BuildGamma;
    decltype(&cmsBuildParametricToneCurve) BuildParametricToneCurve;
    decltype(&cmsFreeToneCurve) FreeToneCurve;
};

// The library with every call above found, loaded once for the process and never unloaded;
// nullptr when it is not installed or lacks a call, so that profiles are not used (the pixels are
// taken as they are) while everything else works.
const TLcmsLibrary* LcmsLibrary();

// The library, for code that runs only once LcmsLibrary() has given it.
inline const TLcmsLibrary& Lcms() { return *LcmsLibrary(); }

}  // namespace kzm
