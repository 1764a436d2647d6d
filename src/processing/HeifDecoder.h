#pragma once
// Decoding HEIF photographs (HEIC from phones and cameras, AVIF) with libheif into the same row
// sinks as JPEG ones. libheif decodes the primary image whole, with the file's own rotation,
// mirroring and crop applied (a HEIF file keeps its orientation there, so the rows come upright),
// deeper than 8 bits brought to 8, a transparent picture laid on white; then the rows go to the
// sink one at a time. Depth maps, auxiliary images and thumbnails are not the photograph.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of HEIF data that `stream` holds from its position into the sink (of the
// settings, only the threads count here). The header gives the file's ICC profile, or one made from
// its 'nclx' colour parameters when they name primaries other than sRGB's with an SDR transfer;
// none otherwise (HDR transfers are brought to 8 bits by libheif and taken as they come). Raises
// EDecoderMissing when libheif is not installed, EHEIF for everything libheif refuses and for a
// picture beyond the limits (PhotographLimits.h). At most settings.threads threads decode at once.
void DecodeHeif(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
