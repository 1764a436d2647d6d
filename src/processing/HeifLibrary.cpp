#include "processing/HeifLibrary.h"

#include <dlfcn.h>

#include "processing/LoadedLibrary.h"

namespace kzm {
namespace {

const THeifLibrary* Load() {
    // The run-time name of the library the program was built against (its soname), so that an
    // incompatible major version is never picked up.
    void* library = ::dlopen(KZM_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static THeifLibrary heif;
    const bool complete =
        FindCall(library, "heif_init", heif.init) && FindCall(library, "heif_context_alloc", heif.context_alloc) &&
        FindCall(library, "heif_context_free", heif.context_free) &&
        FindCall(library, "heif_context_set_maximum_image_size_limit", heif.context_set_maximum_image_size_limit) &&
        FindCall(library, "heif_context_set_max_decoding_threads", heif.context_set_max_decoding_threads) &&
        FindCall(library, "heif_context_read_from_reader", heif.context_read_from_reader) &&
        FindCall(library, "heif_context_get_primary_image_handle", heif.context_get_primary_image_handle) &&
        FindCall(library, "heif_image_handle_release", heif.image_handle_release) &&
        FindCall(library, "heif_image_handle_get_width", heif.image_handle_get_width) &&
        FindCall(library, "heif_image_handle_get_height", heif.image_handle_get_height) &&
        FindCall(library, "heif_image_handle_has_alpha_channel", heif.image_handle_has_alpha_channel) &&
        FindCall(library, "heif_image_handle_is_premultiplied_alpha", heif.image_handle_is_premultiplied_alpha) &&
        FindCall(library, "heif_image_handle_get_color_profile_type", heif.image_handle_get_color_profile_type) &&
        FindCall(library, "heif_image_handle_get_raw_color_profile_size", heif.image_handle_get_raw_color_profile_size) &&
        FindCall(library, "heif_image_handle_get_raw_color_profile", heif.image_handle_get_raw_color_profile) &&
        FindCall(library, "heif_image_handle_get_nclx_color_profile", heif.image_handle_get_nclx_color_profile) &&
        FindCall(library, "heif_nclx_color_profile_free", heif.nclx_color_profile_free) &&
        FindCall(library, "heif_decoding_options_alloc", heif.decoding_options_alloc) &&
        FindCall(library, "heif_decoding_options_free", heif.decoding_options_free) &&
        FindCall(library, "heif_decode_image", heif.decode_image) &&
        FindCall(library, "heif_image_release", heif.image_release) &&
        FindCall(library, "heif_image_get_primary_width", heif.image_get_primary_width) &&
        FindCall(library, "heif_image_get_primary_height", heif.image_get_primary_height) &&
        FindCall(library, "heif_image_get_plane_readonly", heif.image_get_plane_readonly) &&
        FindCall(library, "heif_image_get_bits_per_pixel_range", heif.image_get_bits_per_pixel_range);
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
