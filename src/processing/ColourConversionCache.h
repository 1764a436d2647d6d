#pragma once
// The colour decisions of one run, kept: photographs from one camera or phone embed the same
// profile, and deciding costs far more than looking the decision up (reading the profile, making
// the LittleCMS transform, the sRGB test; a CMYK press profile's transform costs tens of
// milliseconds). The window and the batch tool decode on several threads at once, so the
// decisions are shared under a lock.
#include <memory>
#include <vector>

#include "processing/ColourProfile.h"

namespace kzm {

// DecideColourConversion, decided once per distinct profile (its bytes) and pixel layout within
// the run. The kept decisions are bounded (a few dozen profiles and their bytes up to some tens
// of megabytes; the oldest are forgotten first), so a run over many photographs with distinct
// profiles costs no more memory than a few.
std::shared_ptr<const TColourConversion> ColourConversionFor(const std::vector<uint8_t>& profile,
                                                             TProfiledPixels pixels);

}  // namespace kzm
