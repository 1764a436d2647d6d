#pragma once
// libheif, loaded the first time a HEIF photograph is met rather than when the program starts.
//
// libheif brings its codec libraries with it (HEVC and AV1 decoders and encoders, several
// megabytes to map and relocate), which would cost every run of the programs some 7 ms at start,
// JPEG-only runs included. Loading it on demand keeps that cost to the runs that read HEIF
// photographs. Only the calls the decoder makes are looked up.
#include <libheif/heif.h>

namespace kzm {

struct THeifLibrary {
    decltype(&heif_init) init;
    decltype(&heif_context_alloc) context_alloc;
    decltype(&heif_context_free) context_free;
    decltype(&heif_context_set_maximum_image_size_limit) context_set_maximum_image_size_limit;
    decltype(&heif_context_set_max_decoding_threads) context_set_max_decoding_threads;
    decltype(&heif_context_read_from_reader) context_read_from_reader;
    decltype(&heif_context_get_primary_image_handle) context_get_primary_image_handle;
    decltype(&heif_image_handle_release) image_handle_release;
    decltype(&heif_image_handle_get_width) image_handle_get_width;
    decltype(&heif_image_handle_get_height) image_handle_get_height;
    decltype(&heif_image_handle_has_alpha_channel) image_handle_has_alpha_channel;
    decltype(&heif_image_handle_is_premultiplied_alpha) image_handle_is_premultiplied_alpha;
    decltype(&heif_image_handle_get_color_profile_type) image_handle_get_color_profile_type;
    decltype(&heif_image_handle_get_raw_color_profile_size) image_handle_get_raw_color_profile_size;
    decltype(&heif_image_handle_get_raw_color_profile) image_handle_get_raw_color_profile;
    decltype(&heif_image_handle_get_nclx_color_profile) image_handle_get_nclx_color_profile;
    decltype(&heif_nclx_color_profile_free) nclx_color_profile_free;
    decltype(&heif_decoding_options_alloc) decoding_options_alloc;
    decltype(&heif_decoding_options_free) decoding_options_free;
    decltype(&heif_decode_image) decode_image;
    decltype(&heif_image_release) image_release;
    decltype(&heif_image_get_primary_width) image_get_primary_width;
    decltype(&heif_image_get_primary_height) image_get_primary_height;
    decltype(&heif_image_get_plane_readonly) image_get_plane_readonly;
    decltype(&heif_image_get_bits_per_pixel_range) image_get_bits_per_pixel_range;
};

// The library with every call above found, loaded and initialised (heif_init) once for the
// process and never unloaded (other threads may be decoding until the very end); nullptr when it
// is not installed or lacks a call, so that HEIF photographs cannot be read while everything else
// works.
const THeifLibrary* HeifLibrary();

}  // namespace kzm
