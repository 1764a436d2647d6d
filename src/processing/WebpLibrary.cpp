/*
 * Resolves libwebp's calls on first use and keeps the outcome, null included, without retrying.
 */
#include "processing/WebpLibrary.h"

namespace kzm {

const TWebpLibrary* WebpLibrary() {
    static const TWebpLibrary* const library = LoadCalls<TWebpLibrary>(
        KZM_LIBWEBP_SONAME, [](void* library, TWebpLibrary& calls) { return true KZM_WEBP_CALLS(KZM_FIND_CALL); });
    return library;
}

}  // namespace kzm
