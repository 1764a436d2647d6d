#pragma once
// libtiff, loaded the first time a TIFF photograph is met rather than when the program starts.
//
// libtiff brings its codecs' libraries with it (zstd, xz, LERC, JBIG, libdeflate, WebP), which
// would be mapped and relocated at every start of the programs, JPEG-only runs included. Loading it
// on demand keeps that cost to the runs that read TIFF photographs. Only the calls the decoder
// makes are looked up.
#include <tiffio.h>

#include "processing/LoadedLibrary.h"

namespace kzm {

#define KZM_TIFF_CALLS(CALL)                                                                          \
    CALL(TIFF, SetErrorHandler)                                                                       \
    CALL(TIFF, SetWarningHandler)                                                                     \
    CALL(TIFF, OpenOptionsAlloc)                                                                      \
    CALL(TIFF, OpenOptionsFree)                                                                       \
    CALL(TIFF, OpenOptionsSetMaxSingleMemAlloc)                                                       \
    CALL(TIFF, OpenOptionsSetErrorHandlerExtR)                                                        \
    CALL(TIFF, OpenOptionsSetWarningHandlerExtR)                                                      \
    CALL(TIFF, ClientOpenExt)                                                                         \
    CALL(TIFF, Close)                                                                                 \
    CALL(TIFF, GetField)                                                                              \
    CALL(TIFF, GetFieldDefaulted)                                                                     \
    CALL(TIFF, SetField)                                                                              \
    CALL(TIFF, IsTiled)                                                                               \
    CALL(TIFF, ScanlineSize64)                                                                        \
    CALL(TIFF, TileSize64)                                                                            \
    CALL(TIFF, ComputeTile)                                                                           \
    CALL(TIFF, ReadScanline)                                                                          \
    CALL(TIFF, ReadEncodedTile)

struct TTiffLibrary {
    KZM_TIFF_CALLS(KZM_DECLARE_CALL)
};

// The Debian package a user installs to read TIFF photographs, named in the reason they are passed
// over without it.
inline constexpr const char* kTiffPackage = "libtiff6";

// The library with every call above found, loaded once for the process, its process-wide message
// handlers silenced (each file's own handlers take its messages); nullptr when it is not installed
// or lacks a call (libtiff before 4.5 has no open options), so that TIFF photographs cannot be read
// while everything else works.
const TTiffLibrary* TiffLibrary();

}  // namespace kzm
