/*
 * Looks libpng up on the first call and keeps the result, null included, for later calls.
 */
#include "processing/PngLibrary.h"

namespace kzm {

const TPngLibrary* PngLibrary() {
    static const TPngLibrary* const library = LoadCalls<TPngLibrary>(
        KZM_LIBPNG_SONAME, [](void* library, TPngLibrary& calls) { return true KZM_PNG_CALLS(KZM_FIND_CALL); });
    return library;
}

}  // namespace kzm
