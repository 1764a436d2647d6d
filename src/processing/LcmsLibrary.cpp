#include "processing/LcmsLibrary.h"

#include <dlfcn.h>

#include "processing/LoadedLibrary.h"

namespace kzm {
namespace {

const TLcmsLibrary* Load() {
    // The soname the program was built against, so that an incompatible major version is never
    // picked up.
    void* library = ::dlopen(KZM_LIBLCMS2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TLcmsLibrary cms;
    const bool complete = FindCall(library, "cmsCreateContext", cms.CreateContext) &&
                          FindCall(library, "cmsDeleteContext", cms.DeleteContext) &&
                          FindCall(library, "cmsOpenProfileFromMemTHR", cms.OpenProfileFromMemTHR) &&
                          FindCall(library, "cmsCreate_sRGBProfileTHR", cms.Create_sRGBProfileTHR) &&
                          FindCall(library, "cmsCreateRGBProfile", cms.CreateRGBProfile) &&
                          FindCall(library, "cmsCloseProfile", cms.CloseProfile) &&
                          FindCall(library, "cmsGetColorSpace", cms.GetColorSpace) &&
                          FindCall(library, "cmsGetDeviceClass", cms.GetDeviceClass) &&
                          FindCall(library, "cmsSaveProfileToMem", cms.SaveProfileToMem) &&
                          FindCall(library, "cmsCreateTransformTHR", cms.CreateTransformTHR) &&
                          FindCall(library, "cmsDeleteTransform", cms.DeleteTransform) &&
                          FindCall(library, "cmsDoTransform", cms.DoTransform) &&
                          FindCall(library, "cmsBuildGamma", cms.BuildGamma) &&
                          FindCall(library, "cmsBuildParametricToneCurve", cms.BuildParametricToneCurve) &&
                          FindCall(library, "cmsFreeToneCurve", cms.FreeToneCurve);
    return complete ? &cms : nullptr;
}

}  // namespace

const TLcmsLibrary* LcmsLibrary() {
    static const TLcmsLibrary* const library = Load();
    return library;
}

}  // namespace kzm
