/*
 * Loads the library on the first call and keeps the result, even nullptr, for later ones.
 */
#include "processing/LcmsLibrary.h"

namespace kzm {

const TLcmsLibrary* LcmsLibrary() {
    static const TLcmsLibrary* const library = LoadCalls<TLcmsLibrary>(
        KZM_LIBLCMS2_SONAME, [](void* library, TLcmsLibrary& calls) { return true KZM_LCMS_CALLS(KZM_FIND_CALL); });
    return library;
}

}  // namespace kzm
