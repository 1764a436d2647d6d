#include "processing/JpegXlLibrary.h"

#include "processing/QuietLibrary.h"

namespace kzm {

const TJpegXlLibrary* JpegXlLibrary() {
    static const TJpegXlLibrary* const library = [] {
        const TJpegXlLibrary* jxl = LoadCalls<TJpegXlLibrary>(
            KZM_LIBJXL_SONAME, [](void* library, TJpegXlLibrary& calls) { return true KZM_JPEG_XL_CALLS(KZM_FIND_CALL); });
        // libjxl prints a line on standard error for every damaged file; the photograph's reason
        // says it already. (The handle is the one LoadCalls opened, which is never closed.)
        if (jxl != nullptr) QuietLibrary(::dlopen(KZM_LIBJXL_SONAME, RTLD_NOW | RTLD_NOLOAD));
        return jxl;
    }();
    return library;
}

const TJpegXlThreadsLibrary* JpegXlThreadsLibrary() {
    static const TJpegXlThreadsLibrary* const library =
        LoadCalls<TJpegXlThreadsLibrary>(KZM_LIBJXL_THREADS_SONAME, [](void* library, TJpegXlThreadsLibrary& calls) {
            return true KZM_JPEG_XL_THREADS_CALLS(KZM_FIND_CALL);
        });
    return library;
}

}  // namespace kzm
