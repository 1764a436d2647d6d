#include "processing/TiffLibrary.h"

namespace kzm {

const TTiffLibrary* TiffLibrary() {
    static const TTiffLibrary* const library = [] {
        const TTiffLibrary* tiff = LoadCalls<TTiffLibrary>(
            KZM_LIBTIFF_SONAME, [](void* library, TTiffLibrary& calls) { return true KZM_TIFF_CALLS(KZM_FIND_CALL); });
        // The default handlers print to the terminal. Messages about a file go to that file's own
        // handlers; the few libtiff raises with no file at hand are dropped, not printed.
        if (tiff != nullptr) {
            tiff->SetErrorHandler(nullptr);
            tiff->SetWarningHandler(nullptr);
        }
        return tiff;
    }();
    return library;
}

}  // namespace kzm
