#pragma once
// libpng, loaded the first time a PNG photograph is met rather than when the program starts, so
// that runs that read only JPEG photographs do not map it. Only the calls the decoder makes are
// looked up.
#include <png.h>

#include "processing/LoadedLibrary.h"

namespace kzm {

#define KZM_PNG_CALLS(CALL)                                                                           \
    CALL(png_, create_read_struct)                                                                    \
    CALL(png_, create_info_struct)                                                                    \
    CALL(png_, destroy_read_struct)                                                                   \
    CALL(png_, get_error_ptr)                                                                         \
    CALL(png_, get_io_ptr)                                                                            \
    CALL(png_, error)                                                                                 \
    CALL(png_, set_read_fn)                                                                           \
    CALL(png_, set_user_limits)                                                                       \
    CALL(png_, set_chunk_cache_max)                                                                   \
    CALL(png_, set_chunk_malloc_max)                                                                  \
    CALL(png_, set_keep_unknown_chunks)                                                               \
    CALL(png_, read_info)                                                                             \
    CALL(png_, get_IHDR)                                                                              \
    CALL(png_, get_valid)                                                                             \
    CALL(png_, get_iCCP)                                                                              \
    CALL(png_, get_sRGB)                                                                              \
    CALL(png_, get_gAMA_fixed)                                                                        \
    CALL(png_, get_cHRM_fixed)                                                                        \
    CALL(png_, get_unknown_chunks)                                                                    \
    CALL(png_, set_scale_16)                                                                          \
    CALL(png_, set_palette_to_rgb)                                                                    \
    CALL(png_, set_tRNS_to_alpha)                                                                     \
    CALL(png_, set_expand_gray_1_2_4_to_8)                                                            \
    CALL(png_, set_interlace_handling)                                                                \
    CALL(png_, read_update_info)                                                                      \
    CALL(png_, get_rowbytes)                                                                          \
    CALL(png_, get_channels)                                                                          \
    CALL(png_, read_row)

struct TPngLibrary {
    KZM_PNG_CALLS(KZM_DECLARE_CALL)
};

// The Debian package a user installs to read PNG pictures, named in the reason they are passed over
// without it.
inline constexpr const char* kPngPackage = "libpng16-16";

// The library with every call above found, loaded once for the process; nullptr when it is not
// installed or lacks a call, so that PNG pictures cannot be read while everything else works.
const TPngLibrary* PngLibrary();

}  // namespace kzm
