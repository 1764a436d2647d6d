/*
 * Settles once, from the picture's header, whether rows need converting, then converts each into
 * one reused buffer or hands it back untouched.
 */
#include "processing/CopyColour.h"

#include "processing/ColourConversionCache.h"

namespace kzm {

TCopyColour::TCopyColour(const TPictureHeader& picture) {
    if (picture.colours == TStoredColours::Gray) return;
    const TProfiledPixels pixels = picture.colours == TStoredColours::Colour ? TProfiledPixels::Bgr
                                   : picture.colours == TStoredColours::Inks ? TProfiledPixels::Inks
                                                                             : TProfiledPixels::InvertedInks;
    conversion_ = ColourConversionFor(picture.iccProfile, pixels);
    // False for inks without a conversion, which are then reduced as blue, green, red.
    inks_ = conversion_ && pixels != TProfiledPixels::Bgr;
}

const uint8_t* TCopyColour::ToSrgb(const uint8_t* row, int width) {
    if (!conversion_) return row;
    // 100 pixels of ink come in as 400 bytes and leave as 300.
    converted_.resize(static_cast<size_t>(width) * 3);
    conversion_->ToSrgb(row, converted_.data(), static_cast<size_t>(width));
    return converted_.data();
}

}  // namespace kzm
