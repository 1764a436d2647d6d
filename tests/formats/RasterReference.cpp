/*
 * Works out from a fixture's raw samples the pixels a copy must have, and runs the real job for
 * comparison. ShownPicture turns samples into a blue, green, red bitmap through Sample and
 * OnWhite, and Reduced brings it to the copy's height. ReducedInks skips the colour step and
 * reduces raw inks, so that a profile can be applied afterwards. CopyOf goes the other way: it
 * takes an encoded file, lets the job write its copy and hands back what came out.
 */
#include "RasterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>


#include "processing/CopyWriter.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"
#include "support/ReducedPicture.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// Sample c of pixel (x, y) at 8 bits, before any meaning is given to it: 16 bits to the nearest
// level, packed ones as they are (an index or a level of their own depth).
unsigned Sample(const fixtures::TRasterPicture& p, int x, int y, int c) {
    // Rows start on a whole byte, so the bit count is rounded up: 301 one-bit samples take 38
    // bytes, the last 3 bits unused.
    const size_t rowBytes = (static_cast<size_t>(p.width) * p.samples * p.bits + 7) / 8;
    const size_t index = static_cast<size_t>(x) * p.samples + c;
    const uint8_t* row = p.data.data() + rowBytes * y;
    if (p.bits == 16) {
        uint16_t v = 0;
        std::memcpy(&v, row + 2 * index, 2);
        // 65535 / 257 is 255, so both ends of the range land exactly.
        return static_cast<unsigned>(std::lround(v / 257.0));
    }
    if (p.bits == 8) return row[index];
    // The first sample of a byte sits in its high bits: 4-bit sample 3 starts at bit 12, so it is
    // byte 1 shifted by 0, the low half.
    const size_t bit = index * p.bits;
    return (row[bit / 8] >> (8 - p.bits - bit % 8)) & ((1u << p.bits) - 1);
}

// Premultiplied colour only needs the missing white added: 100 at alpha 200 gives 155. The cap
// covers a colour sample larger than its alpha. Straight colour is weighted first: 100 at alpha 51
// gives 20 + 204 = 224. At alpha 255 both return the value unchanged.
uint8_t OnWhite(unsigned value, unsigned alpha, bool premultiplied) {
    if (premultiplied) return static_cast<uint8_t>(std::min(255u, value + 255 - alpha));
    return static_cast<uint8_t>(std::lround((value * alpha + 255.0 * (255 - alpha)) / 255.0));
}

}  // namespace

TBitmap ShownPicture(const fixtures::TRasterPicture& p, const TShownAs& shown) {
    TBitmap picture = SizedPicture(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        uint8_t* out = picture.ScanLine(y);
        for (int x = 0; x < p.width; ++x, out += 3) {
            // An extra sample not declared as alpha is ignored here, and the pixel counts as
            // opaque.
            const unsigned alpha = shown.alpha ? Sample(p, x, y, p.samples - 1) : 255;
            switch (shown.kind) {
                case TShownAs::TKind::Gray: {
                    unsigned level = Sample(p, x, y, 0);
                    // Spread before the inversion below, which works on 0 to 255: 4-bit level 7
                    // becomes 7 * 255 / 15 = 119.
                    if (p.bits < 8) level = level * 255 / ((1u << p.bits) - 1);
                    if (shown.whiteIsZero) level = 255 - level;
                    out[0] = out[1] = out[2] = OnWhite(level, alpha, shown.premultiplied);
                    break;
                }
                case TShownAs::TKind::Rgb:
                    for (int c = 0; c < 3; ++c) out[c] = OnWhite(Sample(p, x, y, 2 - c), alpha, shown.premultiplied);
                    break;
                case TShownAs::TKind::Palette: {
                    // An index beyond the palette throws instead of reading past its end.
                    const TPaletteEntry entry = shown.palette.at(Sample(p, x, y, 0));
                    out[0] = OnWhite(entry.blue, alpha, false);
                    out[1] = OnWhite(entry.green, alpha, false);
                    out[2] = OnWhite(entry.red, alpha, false);
                    break;
                }
                case TShownAs::TKind::Inks: {
                    // Plain inversion: what is left of white under each ink and the black.
                    const double k = (255 - Sample(p, x, y, 3)) / 255.0;
                    // Ink 55 under black 51 leaves 200 * 0.8 = 160. Samples run cyan, magenta,
                    // yellow, so 2 - c puts yellow's result in blue.
                    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround((255 - Sample(p, x, y, 2 - c)) * k));
                    break;
                }
            }
        }
    }
    return picture;
}

TBitmap Reduced(TBitmap picture) {
    TBitmap reduced = SizedPicture(ReducedWidth(kTargetHeight, picture.Width(), picture.Height()), kTargetHeight);
    ResampleBitmap(picture, reduced);
    return reduced;
}

std::vector<uint8_t> ReducedInks(const fixtures::TRasterPicture& inks) {
    TBitmap channels[4];
    for (int c = 0; c < 4; ++c) {
        // One ink travels in the first byte of each pixel; only that byte is read back after
        // resampling.
        TBitmap channel = SizedPicture(inks.width, inks.height);
        for (int y = 0; y < inks.height; ++y)
            for (int x = 0; x < inks.width; ++x) channel.ScanLine(y)[3 * x] = static_cast<uint8_t>(Sample(inks, x, y, c));
        channels[c] = Reduced(std::move(channel));
    }
    std::vector<uint8_t> reduced;
    for (int y = 0; y < channels[0].Height(); ++y)
        for (int x = 0; x < channels[0].Width(); ++x)
            for (const TBitmap& channel : channels) reduced.push_back(channel.ScanLine(y)[3 * x]);
    return reduced;
}

TCopyOf CopyOf(const std::string& name, const std::vector<uint8_t>& file) {
    TempDir dir;
    WriteFileBytes(dir.File(name), file);
    TCopyOf made{ReducedPicture(dir.File(name)), {}};
    const TResizeResult result = ResizePhotograph(dir.File(name), kTargetHeight);
    EXPECT_EQ(result.outcome, TResizeOutcome::Written) << result.reasonText;
    // The expectation above has already failed the test; the caller gets the reduced picture with
    // an empty copy.
    if (result.outcome != TResizeOutcome::Written) return made;
    made.copy = ReadFileBytes(result.outputPath);
    EXPECT_TRUE(made.copy == EncodeJpeg(made.reduced, kCopyQuality)) << "the copy is not its picture encoded";
    return made;
}

}  // namespace kzm::test
