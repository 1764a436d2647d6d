#include "processing/HeifLibrary.h"

namespace kzm {

const THeifLibrary* HeifLibrary() {
    static const THeifLibrary* const library = [] {
        const THeifLibrary* heif = LoadCalls<THeifLibrary>(
            KZM_LIBHEIF_SONAME, [](void* library, THeifLibrary& calls) { return true KZM_HEIF_CALLS(KZM_FIND_CALL); });
        // Registers its decoder plugins; never taken down, as the library is never unloaded.
        if (heif != nullptr) heif->init(nullptr);
        return heif;
    }();
    return library;
}

}  // namespace kzm
