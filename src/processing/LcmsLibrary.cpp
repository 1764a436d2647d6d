#include "processing/LcmsLibrary.h"

#include <dlfcn.h>

namespace kzm {
namespace {

template <class Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const TLcmsLibrary* Load() {
    // The soname the program was built against, so that an incompatible major version is never
    // picked up.
    void* library = ::dlopen(KZM_LIBLCMS2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TLcmsLibrary cms;
    const bool complete = Find(library, "cmsCreateContext", cms.CreateContext) &&
                          Find(library, "cmsDeleteContext", cms.DeleteContext) &&
                          Find(library, "cmsOpenProfileFromMemTHR", cms.OpenProfileFromMemTHR) &&
                          Find(library, "cmsCreate_sRGBProfileTHR", cms.Create_sRGBProfileTHR) &&
                          Find(library, "cmsCreateRGBProfile", cms.CreateRGBProfile) &&
                          Find(library, "cmsCloseProfile", cms.CloseProfile) &&
                          Find(library, "cmsGetColorSpace", cms.GetColorSpace) &&
                          Find(library, "cmsGetDeviceClass", cms.GetDeviceClass) &&
                          Find(library, "cmsSaveProfileToMem", cms.SaveProfileToMem) &&
                          Find(library, "cmsCreateTransformTHR", cms.CreateTransformTHR) &&
                          Find(library, "cmsDeleteTransform", cms.DeleteTransform) &&
                          Find(library, "cmsDoTransform", cms.DoTransform) &&
                          Find(library, "cmsBuildGamma", cms.BuildGamma) &&
                          Find(library, "cmsBuildParametricToneCurve", cms.BuildParametricToneCurve) &&
                          Find(library, "cmsFreeToneCurve", cms.FreeToneCurve);
    return complete ? &cms : nullptr;
}

}  // namespace

const TLcmsLibrary* LcmsLibrary() {
    static const TLcmsLibrary* const library = Load();
    return library;
}

}  // namespace kzm
