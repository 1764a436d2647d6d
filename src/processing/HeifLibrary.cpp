#include "processing/HeifLibrary.h"

#include <dlfcn.h>

namespace kzm {
namespace {

// Looks up one call by its name; false when the library lacks it.
template <class Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const THeifLibrary* Load() {
    // The run-time name of the library the program was built against (its soname), so that an
    // incompatible major version is never picked up.
    void* library = ::dlopen(KZM_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static THeifLibrary heif;
    const bool complete =
        Find(library, "heif_init", heif.init) && Find(library, "heif_context_alloc", heif.context_alloc) &&
        Find(library, "heif_context_free", heif.context_free) &&
        Find(library, "heif_context_set_maximum_image_size_limit", heif.context_set_maximum_image_size_limit) &&
        Find(library, "heif_context_set_max_decoding_threads", heif.context_set_max_decoding_threads) &&
        Find(library, "heif_context_read_from_reader", heif.context_read_from_reader) &&
        Find(library, "heif_context_get_primary_image_handle", heif.context_get_primary_image_handle) &&
        Find(library, "heif_image_handle_release", heif.image_handle_release) &&
        Find(library, "heif_image_handle_get_width", heif.image_handle_get_width) &&
        Find(library, "heif_image_handle_get_height", heif.image_handle_get_height) &&
        Find(library, "heif_image_handle_has_alpha_channel", heif.image_handle_has_alpha_channel) &&
        Find(library, "heif_image_handle_is_premultiplied_alpha", heif.image_handle_is_premultiplied_alpha) &&
        Find(library, "heif_image_handle_get_color_profile_type", heif.image_handle_get_color_profile_type) &&
        Find(library, "heif_image_handle_get_raw_color_profile_size", heif.image_handle_get_raw_color_profile_size) &&
        Find(library, "heif_image_handle_get_raw_color_profile", heif.image_handle_get_raw_color_profile) &&
        Find(library, "heif_image_handle_get_nclx_color_profile", heif.image_handle_get_nclx_color_profile) &&
        Find(library, "heif_nclx_color_profile_free", heif.nclx_color_profile_free) &&
        Find(library, "heif_decoding_options_alloc", heif.decoding_options_alloc) &&
        Find(library, "heif_decoding_options_free", heif.decoding_options_free) &&
        Find(library, "heif_decode_image", heif.decode_image) &&
        Find(library, "heif_image_release", heif.image_release) &&
        Find(library, "heif_image_get_primary_width", heif.image_get_primary_width) &&
        Find(library, "heif_image_get_primary_height", heif.image_get_primary_height) &&
        Find(library, "heif_image_get_plane_readonly", heif.image_get_plane_readonly) &&
        Find(library, "heif_image_get_bits_per_pixel_range", heif.image_get_bits_per_pixel_range);
    if (!complete) return nullptr;
    // Registers its decoder plugins; never taken down, as the library is never unloaded.
    heif.init(nullptr);
    return &heif;
}

}  // namespace

const THeifLibrary* HeifLibrary() {
    static const THeifLibrary* const library = Load();
    return library;
}

}  // namespace kzm
