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

// LittleCMS converting blue, green, red pixels (or inks, 255 full ink) to sRGB in floating point,
// unoptimised, with the job's intent and black point compensation: what the job's conversion must
// meet within one level.
std::vector<uint8_t> FloatingPointSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& pixels, bool inks);
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// What the job makes of the file written as `name` in a fresh folder: the copy's picture (the job's
// own pieces) and the copy's bytes, which must be that picture encoded at quality 100; checked here.
struct TCopyOf {
    TBitmap reduced;
    std::vector<uint8_t> copy;
};
TCopyOf CopyOf(const std::string& name, const std::vector<uint8_t>& file);

// Runs the batch tool on the file with the library of that soname hidden (an empty file mounted
// over it, in a mount namespace of its own); what it printed, or empty when the machine allows no
// such namespace.
std::string BatchToolWithoutLibrary(const std::string& soname, const std::string& path);

}  // namespace kzm::test
