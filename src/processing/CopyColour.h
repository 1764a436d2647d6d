#pragma once
// The colour step of a copy. The copies carry no profile, so whatever shows them takes their pixels
// as sRGB: the rows of a photograph whose profile describes other colours (Display P3, Adobe RGB, a
// CMYK press profile) are converted to sRGB once reduced, and every other photograph keeps its
// pixels exactly. A CMYK photograph whose profile converts it is reduced in its inks, which this
// step turns into colour.
#include <cstdint>
#include <memory>
#include <vector>

#include "processing/ColourProfile.h"
#include "processing/PictureSink.h"

namespace kzm {

class TCopyColour {
public:
    // Decided from the picture's stored colours and profile (ColourConversionFor, which keeps the
    // decisions of a run). A gray photograph keeps its levels, whatever profile it carries.
    explicit TCopyColour(const TPictureHeader& picture);

    // What the reduction keeps: the inks, where this step converts them; blue, green, red otherwise.
    TRowFormat ReducedFormat() const { return inks_ ? TRowFormat::Inks : TRowFormat::Bgr; }
    // A reduced row of `width` pixels in that format, as sRGB blue, green, red: the row itself where
    // nothing changes, otherwise this step's own row, valid until the next call.
    const uint8_t* ToSrgb(const uint8_t* row, int width);

private:
    std::shared_ptr<const TColourConversion> conversion_;  // none: the pixels are used as they are
    bool inks_ = false;
    std::vector<uint8_t> converted_;
};

}  // namespace kzm
