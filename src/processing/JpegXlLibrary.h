#pragma once
// libjxl, loaded the first time a JPEG XL photograph is met rather than when the program starts:
// it brings libhwy and libbrotli with it, which runs without JPEG XL photographs should not map.
// Its thread runner (libjxl_threads, from the same package) is loaded only when a decoding may use
// more than one thread. Only the calls the decoder makes are looked up.
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include "processing/LoadedLibrary.h"

namespace kzm {

#define KZM_JPEG_XL_CALLS(CALL)                  \
    CALL(JxlDecoder, Create)                     \
    CALL(JxlDecoder, Destroy)                    \
    CALL(JxlDecoder, SubscribeEvents)            \
    CALL(JxlDecoder, SetKeepOrientation)         \
    CALL(JxlDecoder, SetParallelRunner)          \
    CALL(JxlDecoder, SetInput)                   \
    CALL(JxlDecoder, ReleaseInput)               \
    CALL(JxlDecoder, ProcessInput)               \
    CALL(JxlDecoder, GetBasicInfo)               \
    CALL(JxlDecoder, GetColorAsEncodedProfile)   \
    CALL(JxlDecoder, GetICCProfileSize)          \
    CALL(JxlDecoder, GetColorAsICCProfile)       \
    CALL(JxlDecoder, SetPreferredColorProfile)   \
    CALL(JxlDecoder, ImageOutBufferSize)         \
    CALL(JxlDecoder, SetImageOutBuffer)

#define KZM_JPEG_XL_THREADS_CALLS(CALL)          \
    CALL(JxlThreadParallel, Runner)              \
    CALL(JxlThreadParallelRunner, Create)        \
    CALL(JxlThreadParallelRunner, Destroy)

struct TJpegXlLibrary {
    KZM_JPEG_XL_CALLS(KZM_DECLARE_CALL)
};
struct TJpegXlThreadsLibrary {
    KZM_JPEG_XL_THREADS_CALLS(KZM_DECLARE_CALL)
};

// The Debian package a user installs to read JPEG XL photographs, named in the reason they are
// passed over without it.
inline constexpr const char* kJpegXlPackage = "libjxl0.7";

// The library with every call above found, loaded once for the process; nullptr when it is not
// installed or lacks a call, so that JPEG XL photographs cannot be read while everything else works.
const TJpegXlLibrary* JpegXlLibrary();
// libjxl's thread runner, the same way; without it a picture is decoded on the calling thread.
const TJpegXlThreadsLibrary* JpegXlThreadsLibrary();

}  // namespace kzm
