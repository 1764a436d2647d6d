#pragma once
// What the copy of a TIFF or PNG fixture must be, worked out here from the samples that were
// written into the file, independently of the decoders: the pixels as the program shows them (16
// bits rounded to the nearest 8-bit level, packed levels spread over 0 to 255, a palette's colours,
// transparency laid on white), resampled by the one resampler; LittleCMS's floating-point
// conversion where a profile converts them.
#include <cstdint>
#include <string>
#include <vector>

#include "TiffPngFixtures.h"
#include "platform/Bitmap.h"
#include "support/ColourReference.h"

namespace kzm::test {

// How the samples of a fixture are to be shown.
struct TShownAs {
    enum class TKind { Gray, Rgb, Palette, Inks } kind = TKind::Rgb;
    bool alpha = false;           // the last sample is alpha
    bool premultiplied = false;   // the colour samples were multiplied by it
    bool whiteIsZero = false;     // gray: 0 is white
    std::vector<TPaletteEntry> palette;
};

// The picture of the samples as the program shows them (blue, green, red), in the stored
// orientation.
TBitmap ShownPicture(const fixtures::TRasterPicture& picture, const TShownAs& shown);
// The picture resampled to the copy's height, as the job's copy of it.
TBitmap Reduced(TBitmap picture);
// 8-bit inks resampled channel by channel to the copy's height (4 bytes a pixel).
std::vector<uint8_t> ReducedInks(const fixtures::TRasterPicture& inks);

// What the job makes of the file written as `name` in a fresh folder: the copy's picture (the job's
// own pieces) and the copy's bytes, which must be that picture encoded at quality 100; checked here.
struct TCopyOf {
    TBitmap reduced;
    std::vector<uint8_t> copy;
};
TCopyOf CopyOf(const std::string& name, const std::vector<uint8_t>& file);

}  // namespace kzm::test
