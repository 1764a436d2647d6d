#pragma once
// Decoding HEIF photographs (HEIC from phones and cameras, AVIF) with libheif into the same row
// sinks as JPEG ones. libheif decodes the primary image whole, with the file's own rotation,
// mirroring and crop applied (a HEIF file keeps its orientation there, so the rows come upright),
// deeper than 8 bits brought to 8, a transparent picture laid on white; then the rows go to the
// sink one at a time. Depth maps, auxiliary images and thumbnails are not the photograph.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/RowSink.h"

namespace kzm {

// Decodes the `size` bytes of HEIF data that `stream` holds from its position into the sink. The
// header gives the file's ICC profile, or one made from its 'nclx' colour parameters when they
// name primaries other than sRGB's with an SDR transfer; none otherwise (HDR transfers are
// brought to 8 bits by libheif and taken as they come). Raises EHEIF for everything libheif
// refuses and for a picture beyond kMaxPicturePixels, EStreamError for data larger than any
// photograph. At most HeifDecodingThreads() threads decode at once.
void DecodeHeif(TStream& stream, uint64_t size, TRowSink& sink);

// Threads libheif may use for one picture's tiles; 1 (the default) decodes on the calling
// thread only. Callers that decode several photographs at once on every processor keep it at 1.
void SetHeifDecodingThreads(int threads);
int HeifDecodingThreads();

}  // namespace kzm
