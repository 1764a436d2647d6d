#pragma once
// libheif, loaded the first time a HEIF photograph is met rather than when the program starts.
//
// libheif brings its codec libraries with it (HEVC and AV1 decoders and encoders, several
// megabytes to map and relocate), which would cost every run of the programs milliseconds at
// start, JPEG-only runs included. Loading it on demand keeps that cost to the runs that read HEIF
// photographs. Only the calls the decoder makes are looked up.
#include <libheif/heif.h>

#include "processing/LoadedLibrary.h"

namespace kzm {

#define KZM_HEIF_CALLS(CALL)                                                                          \
    CALL(heif_, init)                                                                                 \
    CALL(heif_, context_alloc)                                                                        \
    CALL(heif_, context_free)                                                                         \
    CALL(heif_, context_set_maximum_image_size_limit)                                                 \
    CALL(heif_, context_set_max_decoding_threads)                                                     \
    CALL(heif_, context_read_from_reader)                                                             \
    CALL(heif_, context_get_primary_image_handle)                                                     \
    CALL(heif_, image_handle_release)                                                                 \
    CALL(heif_, image_handle_get_width)                                                               \
    CALL(heif_, image_handle_get_height)                                                              \
    CALL(heif_, image_handle_has_alpha_channel)                                                       \
    CALL(heif_, image_handle_is_premultiplied_alpha)                                                  \
    CALL(heif_, image_handle_get_color_profile_type)                                                  \
    CALL(heif_, image_handle_get_raw_color_profile_size)                                              \
    CALL(heif_, image_handle_get_raw_color_profile)                                                   \
    CALL(heif_, image_handle_get_nclx_color_profile)                                                  \
    CALL(heif_, nclx_color_profile_free)                                                              \
    CALL(heif_, decoding_options_alloc)                                                               \
    CALL(heif_, decoding_options_free)                                                                \
    CALL(heif_, decode_image)                                                                         \
    CALL(heif_, image_release)                                                                        \
    CALL(heif_, image_get_primary_width)                                                              \
    CALL(heif_, image_get_primary_height)                                                             \
    CALL(heif_, image_get_plane_readonly)                                                             \
    CALL(heif_, image_get_bits_per_pixel_range)

struct THeifLibrary {
    KZM_HEIF_CALLS(KZM_DECLARE_CALL)
};

// The Debian package a user installs to read HEIF photographs, named in the reason they are passed
// over without it.
inline constexpr const char* kHeifPackage = "libheif1";

// The library with every call above found, loaded and initialised (heif_init) once for the process;
// nullptr when it is not installed or lacks a call, so that HEIF photographs cannot be read while
// everything else works.
const THeifLibrary* HeifLibrary();

}  // namespace kzm
