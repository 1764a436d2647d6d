// PNG pictures through the resize job. Each fixture is written here with libpng's own writer; its
// copy must be the samples written, shown as the program shows them, resampled by the one
// resampler and encoded as every copy is.
#include <gtest/gtest.h>

#include <cmath>

#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include "IccFixtures.h"
#include "RasterReference.h"
#include "TiffPngFixtures.h"
#include "processing/Orientation.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using fixtures::TestRaster;
using fixtures::TPngOptions;
using fixtures::TRasterPicture;
using test::PixelBytes;
using test::TShownAs;
using TKind = TShownAs::TKind;

// Sets just the colour type and the interlacing. Palette, tRNS, eXIf and colour chunks stay at the
// defaults of TPngOptions until a test fills them in.
TPngOptions Options(int colourType, bool interlaced = false) {
    TPngOptions options;
    options.colourType = colourType;
    options.interlaced = interlaced;
    return options;
}

// Describes how the written samples are expected to look. For TKind::Palette the caller must still
// fill in `palette`, since the kind alone gives no colours.
TShownAs Shown(TKind kind, bool alpha = false) {
    TShownAs shown;
    shown.kind = kind;
    shown.alpha = alpha;
    return shown;
}

// A palette of `entries` colours (red, green, blue each), and the colours it shows on white when the
// first entries have the given tRNS alpha.
std::vector<uint8_t> Palette(int entries) {
    // Red climbs and green falls evenly while blue jumps about, so a wrong index shows as a wrong
    // colour. With 16 entries, entry 1 is 1 * 255 / 15 = 17 red, 255 - 17 = 238 green and 97 + 13
    // = 110 blue. `entries` must be at least 2, because the step divides by entries - 1.
    std::vector<uint8_t> palette;
    for (int i = 0; i < entries; ++i)
        palette.insert(palette.end(), {static_cast<uint8_t>(i * 255 / (entries - 1)), static_cast<uint8_t>(255 - i * 255 / (entries - 1)),
                                       static_cast<uint8_t>((i * 97 + 13) % 256)});
    return palette;
}
// Works out by plain arithmetic the colours a reader should see, independently of the code under
// test. The two vectors may differ in length: `palette` has three bytes per entry, `alpha` one.
std::vector<TPaletteEntry> ShownPalette(const std::vector<uint8_t>& palette, const std::vector<uint8_t>& alpha) {
    std::vector<TPaletteEntry> shown;
    for (size_t i = 0; i * 3 < palette.size(); ++i) {
        // A tRNS chunk may be shorter than the palette, and the entries it does not reach are
        // opaque.
        const unsigned a = i < alpha.size() ? alpha[i] : 255;
        // Mixes the level with white by alpha and rounds to nearest. Level 17 at alpha 60 gives
        // (17 * 60 + 255 * 195) / 255 = 199; alpha 0 gives 255 whatever the level, and alpha 255
        // gives the level itself.
        const auto onWhite = [a](unsigned v) { return static_cast<uint8_t>(std::lround((v * a + 255.0 * (255 - a)) / 255.0)); };
        shown.push_back({.red = onWhite(palette[3 * i]), .green = onWhite(palette[3 * i + 1]), .blue = onWhite(palette[3 * i + 2])});
    }
    return shown;
}

// The bytes of `head` followed by those of `tail`.
std::vector<uint8_t> Joined(const std::string& head, const std::vector<uint8_t>& tail) {
    // Sized by head.size(), which counts NUL characters inside the string, so a chunk's separators
    // survive the copy.
    std::vector<uint8_t> joined(head.size() + tail.size());
    std::copy(head.begin(), head.end(), joined.begin());
    std::copy(tail.begin(), tail.end(), joined.begin() + static_cast<ptrdiff_t>(head.size()));
    return joined;
}

// Builds the thirteen kinds of picture twice, plain and interlaced, then compares each copy with
// the reduction of the picture worked out from the raw samples. Interlacing changes just the order
// in which pixels are stored, so both rounds expect the same pixels.
TEST(PngJob, PngsGiveTheirSamplesResampledAndEncodedAsEveryCopy) {
    struct Case {
        const char* what;
        TRasterPicture picture;
        TPngOptions options;
        TShownAs shown;
    };
    std::vector<Case> cases;
    for (const bool interlaced : {false, true}) {
        // Samples of 1, 2 and 4 bits use a width of 301 so that rows end inside a byte: at 1 bit a
        // row is 37 full bytes and 5 bits, at 4 bits it is 150 bytes and a half. A reader that
        // runs past the row's end or misplaces the padding then shows wrong pixels.
        const std::vector<Case> kinds = {
            {"8-bit RGB", TestRaster(300, 450, 3, false), Options(PNG_COLOR_TYPE_RGB, interlaced), Shown(TKind::Rgb)},
            {"RGBA, laid on white", TestRaster(300, 450, 3, true), Options(PNG_COLOR_TYPE_RGBA, interlaced), Shown(TKind::Rgb, true)},
            {"16-bit RGB", TestRaster(300, 450, 3, false, 16), Options(PNG_COLOR_TYPE_RGB, interlaced), Shown(TKind::Rgb)},
            {"16-bit RGBA", TestRaster(300, 450, 3, true, 16), Options(PNG_COLOR_TYPE_RGBA, interlaced), Shown(TKind::Rgb, true)},
            {"gray", TestRaster(300, 450, 1, false), Options(PNG_COLOR_TYPE_GRAY, interlaced), Shown(TKind::Gray)},
            {"16-bit gray", TestRaster(300, 450, 1, false, 16), Options(PNG_COLOR_TYPE_GRAY, interlaced), Shown(TKind::Gray)},
            {"1-bit gray, a width that ends inside a byte", TestRaster(301, 450, 1, false, 1), Options(PNG_COLOR_TYPE_GRAY, interlaced),
             Shown(TKind::Gray)},
            {"2-bit gray", TestRaster(301, 450, 1, false, 2), Options(PNG_COLOR_TYPE_GRAY, interlaced), Shown(TKind::Gray)},
            {"4-bit gray", TestRaster(301, 450, 1, false, 4), Options(PNG_COLOR_TYPE_GRAY, interlaced), Shown(TKind::Gray)},
            {"gray and alpha", TestRaster(300, 450, 1, true), Options(PNG_COLOR_TYPE_GRAY_ALPHA, interlaced), Shown(TKind::Gray, true)},
            {"16-bit gray and alpha", TestRaster(300, 450, 1, true, 16), Options(PNG_COLOR_TYPE_GRAY_ALPHA, interlaced),
             Shown(TKind::Gray, true)},
            {"8-bit palette", TestRaster(300, 450, 1, false), Options(PNG_COLOR_TYPE_PALETTE, interlaced), Shown(TKind::Palette)},
            {"4-bit palette, tRNS transparency", TestRaster(301, 450, 1, false, 4), Options(PNG_COLOR_TYPE_PALETTE, interlaced),
             Shown(TKind::Palette)},
        };
        // Taken by value, because `kinds` is const and the palette cases still need their palette,
        // which depends on the bit depth.
        for (Case c : kinds) {
            if (c.shown.kind == TKind::Palette) {
                // One entry for every value a sample can take: 256 at 8 bits, 16 at 4 bits. No
                // index can then fall outside the palette.
                c.options.palette = Palette(1 << c.picture.bits);
                // Five alphas for sixteen entries: fully clear, two partial, opaque and half.
                // Entries 5 to 15 have none and must come out opaque.
                if (c.picture.bits == 4) c.options.paletteAlpha = {0, 60, 200, 255, 128};
                // Must follow the two lines above, as the expected colours are computed from the
                // palette and alphas just set.
                c.shown.palette = ShownPalette(c.options.palette, c.options.paletteAlpha);
            }
            cases.push_back(c);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::string(c.options.interlaced ? ", interlaced" : ""));
        const test::TCopyOf made = test::CopyOf("edit.png", fixtures::EncodePng(c.picture, c.options));
        const TBitmap expected = test::Reduced(test::ShownPicture(c.picture, c.shown));
        // The sizes are asserted first, so a wrong size is reported as numbers rather than as
        // unequal bytes. A failed assertion ends the whole test, not just this case.
        ASSERT_EQ(made.reduced.Width(), expected.Width());
        ASSERT_EQ(made.reduced.Height(), kTargetHeight);
        EXPECT_TRUE(PixelBytes(made.reduced) == PixelBytes(expected));
    }
}

TEST(PngJob, AGrayLevelMadeTransparentByTrnsIsWhite) {
    TRasterPicture gray = TestRaster(300, 450, 1, false);
    // Taken from the picture itself, so at least one pixel is certain to have the transparent
    // level.
    const uint8_t level = gray.data[gray.data.size() / 2];
    TPngOptions options = Options(PNG_COLOR_TYPE_GRAY);
    options.transparentGray = level;
    TBitmap shown = test::ShownPicture(gray, Shown(TKind::Gray));
    // The white goes in at full size, before the reduction, because resampling mixes neighbouring
    // pixels: whitening the reduced picture would miss the blended edges.
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x)
            if (gray.data[static_cast<size_t>(y) * 300 + x] == level) std::fill_n(shown.ScanLine(y) + 3 * x, 3, uint8_t{255});
    const test::TCopyOf made = test::CopyOf("gray.png", fixtures::EncodePng(gray, options));
    EXPECT_TRUE(PixelBytes(made.reduced) == PixelBytes(test::Reduced(shown)));
}

TEST(PngJob, TheEXifChunkTurnsTheCopyUpright) {
    const TRasterPicture rgb = TestRaster(600, 450, 3, false);
    // `orientation` is the turn the copy must show, not necessarily the one stored: the last case
    // stores 9, outside EXIF's 1 to 8, and expects 1. Both byte orders appear because an EXIF
    // block declares its own.
    const struct {
        const char* what;
        int orientation;
        std::vector<uint8_t> exif;
    } cases[] = {
        {"big-endian, 6", 6, fixtures::ExifBlock(6, true)},
        {"little-endian, 8", 8, fixtures::ExifBlock(8, false)},
        {"an orientation out of range: upright", 1, fixtures::ExifBlock(9, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPngOptions options = Options(PNG_COLOR_TYPE_RGB);
        options.exif = c.exif;
        TBitmap upright = test::ShownPicture(rgb, Shown(TKind::Rgb));
        // Turned before being reduced, since the target is a height: orientations 6 and 8 make the
        // 600x450 picture 450x600, and it is that upright height which is scaled.
        OrientBitmap(upright, c.orientation);
        EXPECT_TRUE(PixelBytes(test::CopyOf("turned.png", fixtures::EncodePng(rgb, options)).reduced) ==
                    PixelBytes(test::Reduced(upright)));
    }
}

// An RGB profile made by LittleCMS here from primaries and a plain gamma: what gAMA and cHRM state.
std::vector<uint8_t> GammaProfile(const std::vector<double>& c, double gamma) {
    // `c` holds eight numbers, in the order of a cHRM chunk: x and y of white, then of red, green
    // and blue.
    const cmsCIExyY white = {c[0], c[1], 1};
    const cmsCIExyYTRIPLE primaries = {{c[2], c[3], 1}, {c[4], c[5], 1}, {c[6], c[7], 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // The three channels share one curve, so it is freed once, after the profile has been saved
    // and closed.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // With no buffer, LittleCMS reports just the size needed; the second call fills the buffer of
    // that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// Colours: an iCCP profile converts; sRGB, and what writers that mean sRGB store (a gamma of 1/2.2
// with or without sRGB's primaries), keep the pixels; a gamma or primaries that state other colours
// convert as the profile they describe, as browsers show them.
TEST(PngJob, ColourChunksTakeTheColourDecision) {
    const TRasterPicture rgb = TestRaster(300, 450, 3, false);
    // The reduction with its colours untouched. It is both the expected result where pixels are
    // kept and the starting point for the reference conversion.
    const std::vector<uint8_t> plain = PixelBytes(test::Reduced(test::ShownPicture(rgb, Shown(TKind::Rgb))));
    const std::vector<double> srgb = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    const std::vector<double> adobe = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
    const std::vector<double> p3 = {0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
    struct Case {
        const char* what;
        TPngOptions options;
        std::vector<uint8_t> means;  // the profile the pixels are converted from; empty: kept
    };
    // Filled in by index below, so the count must match the last index plus one. `options` starts
    // from its defaults, whose colour type has to suit the three-channel raster.
    std::vector<Case> cases(9);
    cases[0] = {"a Display P3 iCCP profile", {}, fixtures::DisplayP3Profile()};
    cases[0].options.iccProfile = fixtures::DisplayP3Profile();
    cases[1] = {"an sRGB chunk", {}, {}};
    cases[1].options.srgb = true;
    cases[2] = {"gAMA 1/2.2 alone", {}, {}};
    // A gAMA chunk stores the gamma times 100000, so 45455 stands for 1/2.2 and 100000 for linear
    // samples.
    cases[2].options.gamma = 45455;
    cases[3] = {"gAMA 1/2.2 with sRGB's cHRM", {}, {}};
    cases[3].options.gamma = 45455;
    cases[3].options.chromaticities = srgb;
    cases[4] = {"no colour chunk", {}, {}};
    cases[5] = {"a linear gAMA", {}, GammaProfile(srgb, 1.0)};
    cases[5].options.gamma = 100000;
    // The profile needs the decoding exponent, the inverse of what the chunk states: 100000 /
    // 45455 is about 2.2.
    cases[6] = {"gAMA 1/2.2 with Adobe RGB's cHRM", {}, GammaProfile(adobe, 100000.0 / 45455)};
    cases[6].options.gamma = 45455;
    cases[6].options.chromaticities = adobe;
    cases[7] = {"Display P3's cHRM alone: sRGB's curve", {}, fixtures::DisplayP3Profile()};
    cases[7].options.chromaticities = p3;
    cases[8] = {"an iCCP profile wins over gAMA", {}, fixtures::DisplayP3Profile()};
    cases[8].options.iccProfile = fixtures::DisplayP3Profile();
    // A linear gamma would brighten the picture strongly if it were applied, so a reader that
    // heeds gAMA despite the profile fails here.
    cases[8].options.gamma = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> reduced = PixelBytes(test::CopyOf("colour.png", fixtures::EncodePng(rgb, c.options)).reduced);
        if (c.means.empty()) {
            EXPECT_TRUE(reduced == plain);
        } else {
            // The reference converts the already reduced pixels in floating point, so rounding may
            // differ from the program's by one level in a channel.
            EXPECT_LE(test::LargestDifference(reduced, test::FloatingPointSrgb(c.means, plain, false)), 1);
            // Without this, a conversion that was skipped could pass wherever the profile moves
            // levels by one at most.
            EXPECT_FALSE(reduced == plain);
        }
    }
    // A gray picture keeps its levels whatever it states.
    const TRasterPicture gray = TestRaster(300, 450, 1, false);
    TPngOptions grayOptions = Options(PNG_COLOR_TYPE_GRAY);
    // The same value makes an RGB picture convert in the linear case above; here the levels must
    // stay.
    grayOptions.gamma = 100000;
    EXPECT_TRUE(PixelBytes(test::CopyOf("gray.png", fixtures::EncodePng(gray, grayOptions)).reduced) ==
                PixelBytes(test::Reduced(test::ShownPicture(gray, Shown(TKind::Gray)))));
}

// zlib data that inflates to `size` zero bytes.
std::vector<uint8_t> Deflated(size_t size) {
    const std::vector<uint8_t> zeros(size, 0);
    // compressBound gives the worst case for the buffer. compress2 then puts the true length in
    // `length`, and the resize cuts off the unused end.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> compressed(length);
    compress2(compressed.data(), &length, zeros.data(), static_cast<uLong>(size), 9);
    compressed.resize(length);
    return compressed;
}

TEST(PngJob, DamagedFilesArePassedOverWithTheirReasonAndNothingIsWritten) {
    for (const auto& file : fixtures::MakeDamagedPngFiles()) {
        SCOPED_TRACE(file.name);
        test::TempDir dir;
        test::WriteFileBytes(dir.File(file.name), file.bytes);
        const TResizeResult result = ResizePhotograph(dir.File(file.name), kTargetHeight);
        EXPECT_EQ(result.outcome, TResizeOutcome::Unreadable);
        const std::string reason = result.reasonText;
        // The fixture's name tells which reason to expect: 20000x20000 is 400 million pixels, over
        // the limit of 300 million. A file under 8 bytes cannot hold the PNG signature, so it is
        // not recognised as a picture at all. For the rest just the start of the reason is
        // checked, as the detail varies.
        if (file.name.find("100000") != std::string::npos || file.name.find("20000x20000") != std::string::npos)
            EXPECT_EQ(reason, "too large: more than 300 million pixels");
        else if (file.bytes.size() < 8)
            EXPECT_EQ(reason, "not a photograph");
        else
            EXPECT_EQ(reason.rfind("damaged: ", 0), 0u) << reason;
        // The source must be the sole file left in the directory, which also rules out a
        // half-written copy.
        EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{file.name});
    }
    // Intact pictures must be written, which shows that the refusals above come from the damage
    // and not from the kind of file.
    for (const auto& file : fixtures::MakePngSamples()) {
        SCOPED_TRACE(file.name);
        test::TempDir dir;
        test::WriteFileBytes(dir.File(file.name), file.bytes);
        EXPECT_EQ(ResizePhotograph(dir.File(file.name), 16).outcome, TResizeOutcome::Written);
    }
}

// Chunks that inflate to 64 MB from a few kilobytes (text, a profile) are skipped or refused by
// their size without being inflated: the picture is read as if they were not there.
TEST(PngJob, ChunksThatInflateToGigantsAreLeftOut) {
    const TRasterPicture rgb = TestRaster(300, 450, 3, false);
    const std::vector<uint8_t> png = fixtures::EncodePng(rgb, Options(PNG_COLOR_TYPE_RGB));
    // 64 MiB of zeros, which deflate can shrink about a thousandfold.
    const std::vector<uint8_t> bomb = Deflated(size_t{64} << 20);
    // A keyword or name, its end, the compression method (zlib), the compressed bytes.
    const std::vector<uint8_t> text = Joined(std::string("Comment\0\0", 9), bomb);
    // The length is given explicitly because a string built from the bare literal would stop at
    // the first NUL and lose the name's end and the method byte.
    const std::vector<uint8_t> profile = Joined(std::string("bomb\0\0", 6), bomb);
    const std::vector<uint8_t> plain = PixelBytes(test::Reduced(test::ShownPicture(rgb, Shown(TKind::Rgb))));
    // Each chunk goes into its own copy of the same PNG, so a failure points at one chunk type.
    for (const auto& [what, file] : {std::pair{"zTXt", fixtures::WithPngChunk(png, "zTXt", text)},
                                     std::pair{"iCCP", fixtures::WithPngChunk(png, "iCCP", profile)}}) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(PixelBytes(test::CopyOf("bomb.png", file).reduced) == plain);
    }
}

TEST(PngJob, TheBatchToolResizesAnEditedPictureUpright) {
    test::TempDir dir;
    TPngOptions options = Options(PNG_COLOR_TYPE_RGBA);
    options.exif = fixtures::ExifBlock(6, false);
    test::WriteFileBytes(dir.File("edit.png"), fixtures::EncodePng(TestRaster(800, 600, 3, true), options));
    // Starts at -1 so that a status left unset does not pass for success.
    int status = -1;
    const std::string output = test::RunShellOutput(test::Quoted(KZM_BATCH_TOOL) + " " + test::Quoted(dir.File("edit.png")), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find(dir.File("edit.png") + ": written " + dir.File("edit_kzm.jpg")), std::string::npos) << output;
    TBitmap copy;
    ASSERT_TRUE(LoadJpegFile(copy, dir.Path().string() + "/", "edit_kzm.jpg"));
    // Orientation 6 makes 800x600 stand as 600x800, which at 400 rows is 300 wide. Left unturned
    // it would be about 533 wide.
    EXPECT_EQ(copy.Width(), 300);
    EXPECT_EQ(copy.Height(), 400);
}

TEST(PngJob, WithoutLibpngTheReasonNamesThePackage) {
    test::TempDir dir;
    test::WriteFileBytes(dir.File("tall.png"), fixtures::EncodePng(TestRaster(320, 480, 3, false), Options(PNG_COLOR_TYPE_RGB)));
    // The library name is a pattern, hence the escaped dots. Empty output means the tool could not
    // be run with libpng hidden, so the test is skipped rather than failed.
    const std::string output = test::BatchToolWithoutLibrary("libpng16\\.so\\.16", dir.File("tall.png"));
    if (output.empty()) GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_NE(output.find(dir.File("tall.png") + ": passed over (no PNG decoder: install libpng16-16)"), std::string::npos) << output;
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"tall.png"});
}

}  // namespace
}  // namespace kzm
