#pragma once
// The picture of a photograph's copy before it is encoded, made by the job's own pieces (the decoder
// the content asks for, the reduction, the colour step): what the tests compare with references,
// and whose encoding at quality 100 must be the job's copy byte for byte.
#include <string>

#include "platform/Bitmap.h"
#include "processing/JpegSettings.h"

namespace kzm::test {

// The reduced, sRGB picture of the photograph at path, targetHeight high. Raises what decoding
// raises; an empty picture for a photograph that is not taller.
TBitmap ReducedPicture(const std::string& path, int targetHeight = 400, const TDecodeSettings& decoding = {});

}  // namespace kzm::test
