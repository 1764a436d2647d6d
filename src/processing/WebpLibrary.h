#pragma once
// libwebp, loaded the first time a WebP photograph is met rather than when the program starts, so
// that runs without WebP photographs never map it. Only the decoder's calls are looked up; the
// container (chunks, animation frames) is read by WebpContainer, so libwebpdemux is not needed.
#include <webp/decode.h>

#include "processing/LoadedLibrary.h"

namespace kzm {

#define KZM_WEBP_CALLS(CALL)           \
    CALL(WebP, GetFeaturesInternal)    \
    CALL(WebP, INewRGB)                \
    CALL(WebP, IUpdate)                \
    CALL(WebP, IDecGetRGB)             \
    CALL(WebP, IDelete)

struct TWebpLibrary {
    KZM_WEBP_CALLS(KZM_DECLARE_CALL)
};

// The Debian package a user installs to read WebP photographs, named in the reason they are passed
// over without it.
inline constexpr const char* kWebpPackage = "libwebp7";

// The library with every call above found, loaded once for the process; nullptr when it is not
// installed or lacks a call, so that WebP photographs cannot be read while everything else works.
const TWebpLibrary* WebpLibrary();

}  // namespace kzm
