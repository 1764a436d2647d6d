// TIFF photographs through the resize job. Each fixture is written here with libtiff's own writer;
// a lossless one's copy must be the samples written, shown as the program shows them, resampled by
// the one resampler and encoded as every copy is.
#include <gtest/gtest.h>

#include <cmath>

#include <tiffio.h>

#include "IccFixtures.h"
#include "RasterReference.h"
#include "TiffPngFixtures.h"
#include "platform/CopyName.h"
#include "processing/Orientation.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using fixtures::TestRaster;
using fixtures::TRasterPicture;
using fixtures::TTiffOptions;
using test::PixelBytes;
using test::TShownAs;
using TKind = TShownAs::TKind;

// 0xFFFF stands for "no extra sample". Zero could not, because EXTRASAMPLE_UNSPECIFIED is 0 and
// one of the cases below passes it.
TTiffOptions Options(int photometric, int compression = COMPRESSION_NONE, uint16_t extraSample = 0xFFFF) {
    TTiffOptions options;
    options.photometric = photometric;
    options.compression = compression;
    if (extraSample != 0xFFFF) options.extraSamples = {extraSample};
    return options;
}

// A colour map of `entries` colours, 16 bits each: all reds, then greens, then blues.
std::vector<uint16_t> ColourMap(int entries, bool eightBitValues = false) {
    // Red climbs, green falls and blue jumps about, so swapped channels or a wrong index change
    // the colours. With 16 entries, entry 1 is red 4369, green 61166, blue 41502; with 8-bit
    // values its blue is 41502 % 256 = 30. There must be at least two entries, since the ramps
    // divide by entries - 1.
    std::vector<uint16_t> map(3 * static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const int scale = eightBitValues ? 255 : 65535;
        map[i] = static_cast<uint16_t>(scale * i / (entries - 1));
        map[entries + i] = static_cast<uint16_t>(scale - scale * i / (entries - 1));
        map[2 * entries + i] = static_cast<uint16_t>((i * 40503 + 999) % (scale + 1));
    }
    return map;
}

// The flag must be the one the map was made with: 16-bit values are divided by 257 (4369 becomes
// 17), while 8-bit values are taken as they stand.
std::vector<TPaletteEntry> PaletteOf(const std::vector<uint16_t>& map, bool eightBitValues = false) {
    const size_t entries = map.size() / 3;
    std::vector<TPaletteEntry> palette(entries);
    const auto level = [eightBitValues](uint16_t v) {
        return static_cast<uint8_t>(eightBitValues ? v : std::lround(v / 257.0));
    };
    for (size_t i = 0; i < entries; ++i) palette[i] = {.red = level(map[i]), .green = level(map[entries + i]), .blue = level(map[2 * entries + i])};
    return palette;
}

TShownAs Shown(TKind kind, bool alpha = false, bool premultiplied = false, bool whiteIsZero = false) {
    TShownAs shown;
    shown.kind = kind;
    shown.alpha = alpha;
    shown.premultiplied = premultiplied;
    shown.whiteIsZero = whiteIsZero;
    return shown;
}

// Each case pairs the samples and the options for writing them with the way they must be shown.
// The cases are gathered first, palettes are filled in, layouts are added, and one loop at the end
// runs them all. As no compression used here loses anything, the comparison is exact, without a
// tolerance.
TEST(TiffJob, LosslessTiffsGiveTheirSamplesResampledAndEncodedAsEveryCopy) {
    struct Case {
        const char* what;
        TRasterPicture picture;
        TTiffOptions options;
        TShownAs shown;
    };
    const TRasterPicture rgb = TestRaster(300, 450, 3, false);
    // The palette rows are incomplete here: their colour map and expected palette are filled in by
    // the loop further down. A row's shown part has to agree with its options by hand, for example
    // PHOTOMETRIC_MINISWHITE with whiteIsZero, or EXTRASAMPLE_ASSOCALPHA with both alpha and
    // premultiplied.
    std::vector<Case> cases = {
        {"8-bit RGB, uncompressed strips", rgb, Options(PHOTOMETRIC_RGB), Shown(TKind::Rgb)},
        {"LZW", rgb, Options(PHOTOMETRIC_RGB, COMPRESSION_LZW), Shown(TKind::Rgb)},
        {"Deflate", rgb, Options(PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE), Shown(TKind::Rgb)},
        {"PackBits", rgb, Options(PHOTOMETRIC_RGB, COMPRESSION_PACKBITS), Shown(TKind::Rgb)},
        {"16-bit RGB", TestRaster(300, 450, 3, false, 16), Options(PHOTOMETRIC_RGB, COMPRESSION_LZW), Shown(TKind::Rgb)},
        {"gray", TestRaster(300, 450, 1, false), Options(PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), Shown(TKind::Gray)},
        {"16-bit gray", TestRaster(300, 450, 1, false, 16), Options(PHOTOMETRIC_MINISBLACK), Shown(TKind::Gray)},
        {"gray with 0 as white", TestRaster(300, 450, 1, false), Options(PHOTOMETRIC_MINISWHITE),
         Shown(TKind::Gray, false, false, true)},
        {"1-bit, 0 black, a width that ends inside a byte", TestRaster(301, 450, 1, false, 1),
         Options(PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS), Shown(TKind::Gray)},
        {"1-bit, 0 white, CCITT group 4 as scanners write it", TestRaster(301, 450, 1, false, 1),
         Options(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), Shown(TKind::Gray, false, false, true)},
        {"4-bit gray", TestRaster(300, 450, 1, false, 4), Options(PHOTOMETRIC_MINISBLACK), Shown(TKind::Gray)},
        {"RGB with unassociated alpha, laid on white", TestRaster(300, 450, 3, true),
         Options(PHOTOMETRIC_RGB, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA), Shown(TKind::Rgb, true)},
        {"RGB with associated (premultiplied) alpha", TestRaster(300, 450, 3, true),
         Options(PHOTOMETRIC_RGB, COMPRESSION_NONE, EXTRASAMPLE_ASSOCALPHA), Shown(TKind::Rgb, true, true)},
        {"16-bit RGB with alpha", TestRaster(300, 450, 3, true, 16),
         Options(PHOTOMETRIC_RGB, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA), Shown(TKind::Rgb, true)},
        {"gray with alpha", TestRaster(300, 450, 1, true),
         Options(PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA), Shown(TKind::Gray, true)},
        {"RGB with an extra sample that is not alpha: not shown", TestRaster(300, 450, 3, true),
         Options(PHOTOMETRIC_RGB, COMPRESSION_NONE, EXTRASAMPLE_UNSPECIFIED), Shown(TKind::Rgb)},
        {"CMYK without a profile: plain inversion", TestRaster(300, 450, 4, false),
         Options(PHOTOMETRIC_SEPARATED, COMPRESSION_LZW), Shown(TKind::Inks)},
        {"8-bit palette, a 16-bit colour map", TestRaster(300, 450, 1, false), Options(PHOTOMETRIC_PALETTE),
         Shown(TKind::Palette)},
        {"4-bit palette", TestRaster(300, 450, 1, false, 4), Options(PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS),
         Shown(TKind::Palette)},
        {"a colour map of 8-bit values, as old writers stored it", TestRaster(300, 450, 1, false),
         Options(PHOTOMETRIC_PALETTE), Shown(TKind::Palette)},
    };
    TTiffOptions bigEndian = Options(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    // Byte order shows in the samples themselves only when they are wider than a byte, hence 16
    // bits. The reference reads the samples from memory, so its result does not depend on the
    // order in the file.
    bigEndian.bigEndian = true;
    cases.push_back({"16-bit RGB, big-endian", TestRaster(300, 450, 3, false, 16), bigEndian, Shown(TKind::Rgb)});
    TTiffOptions bigTiff = Options(PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
    bigTiff.bigTiff = true;
    cases.push_back({"BigTIFF", TestRaster(300, 450, 1, false, 16), bigTiff, Shown(TKind::Gray)});
    for (Case& c : cases) {
        const std::string what = c.what;
        if (c.shown.kind == TKind::Palette) {
            // The label decides here: a palette case whose text contains "8-bit values" gets a map
            // of 0 to 255, any other one a map of 0 to 65535. Rewording that label changes what
            // the case tests.
            const bool eightBit = what.find("8-bit values") != std::string::npos;
            // One entry for each value an index can take: 256 for 8 bits, 16 for 4 bits. The same
            // map goes into the file and into the expected palette.
            c.options.colorMap = ColourMap(1 << c.picture.bits, eightBit);
            c.shown.palette = PaletteOf(c.options.colorMap, eightBit);
        }
    }
    // The layouts a file may have: the same samples in tiles (the last row and column of tiles cut by
    // the picture's edge) and in planes.
    for (const auto& [what, tiles, planar] : {std::tuple{"in tiles of 64", 64, false}, std::tuple{"in planes", 0, true},
                                              std::tuple{"in tiles of planes", 48, true}})
        for (const bool deep : {false, true}) {
            TTiffOptions options = Options(PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, EXTRASAMPLE_UNASSALPHA);
            // Zero means no tiles. With 64, the 300 x 450 picture needs 5 by 8 tiles, and the last
            // ones hold only 44 columns and 2 rows of it; with 48 it needs 7 by 10, the last
            // holding 12 columns and 18 rows.
            options.tileSide = tiles;
            options.planar = planar;
            cases.push_back({what, TestRaster(300, 450, 3, true, deep ? 16 : 8), options, Shown(TKind::Rgb, true)});
        }
    for (const Case& c : cases) {
        // The layout cases use the same label for both depths, so the trace adds the depth to tell
        // them apart.
        SCOPED_TRACE(c.what + std::string(c.picture.bits == 16 ? ", 16 bits" : ""));
        const test::TCopyOf made = test::CopyOf("scan_001.tif", fixtures::EncodeTiff(c.picture, c.options));
        const TBitmap expected = test::Reduced(test::ShownPicture(c.picture, c.shown));
        // A wrong size stops the test here, before pixel buffers of different shapes are compared.
        ASSERT_EQ(made.reduced.Width(), expected.Width());
        ASSERT_EQ(made.reduced.Height(), kTargetHeight);
        EXPECT_TRUE(PixelBytes(made.reduced) == PixelBytes(expected));
    }
}

TEST(TiffJob, TheOrientationTagTurnsTheCopyUprightAndTheFirstPageIsThePhotograph) {
    // Wider than tall, so that the quarter turns of 6 and 8 change the shape to 450 x 600 and with
    // it the width of the copy; 2 (mirrored) and 3 (half a turn) keep the shape.
    const TRasterPicture rgb = TestRaster(600, 450, 3, false);
    for (const int orientation : {2, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        TTiffOptions options = Options(PHOTOMETRIC_RGB, COMPRESSION_LZW);
        options.orientation = orientation;
        // Built afresh for each orientation because OrientBitmap turns the bitmap in place. The
        // reference is turned first and resampled after, so the target height applies to the
        // upright picture.
        TBitmap upright = test::ShownPicture(rgb, Shown(TKind::Rgb));
        OrientBitmap(upright, orientation);
        const test::TCopyOf made = test::CopyOf("scan.tif", fixtures::EncodeTiff(rgb, options));
        EXPECT_TRUE(PixelBytes(made.reduced) == PixelBytes(test::Reduced(upright)));
    }
    // A scanner's multi-page file: the second page (another size, gray) is not the photograph.
    const test::TCopyOf made =
        test::CopyOf("pages.tif", fixtures::EncodeTiff({rgb, TestRaster(200, 700, 1, false)}, Options(PHOTOMETRIC_RGB)));
    // The second page differs in size and in channels, so taking it instead, or mixing it in,
    // could not give these pixels.
    EXPECT_TRUE(PixelBytes(made.reduced) == PixelBytes(test::Reduced(test::ShownPicture(rgb, Shown(TKind::Rgb)))));
}

TEST(TiffJob, ProfilesTakeTheColourDecision) {
    const TRasterPicture rgb = TestRaster(300, 450, 3, false);
    // The picture with no profile applied. It is both the input of the reference conversion and
    // the result that a profile must, or for sRGB must not, change.
    const std::vector<uint8_t> plain = PixelBytes(test::Reduced(test::ShownPicture(rgb, Shown(TKind::Rgb))));
    for (const auto& [what, profile] : {std::pair{"Display P3", fixtures::DisplayP3Profile()},
                                        std::pair{"Adobe RGB, as scanners embed it", fixtures::AdobeRgbProfile()}}) {
        SCOPED_TRACE(what);
        TTiffOptions options = Options(PHOTOMETRIC_RGB, COMPRESSION_LZW);
        options.iccProfile = profile;
        const test::TCopyOf made = test::CopyOf("wide.tif", fixtures::EncodeTiff(rgb, options));
        // The reference converts pixels that are already reduced, in floating point; one level of
        // difference is allowed for rounding. The next check is needed as well, since it fails if
        // the profile was simply ignored.
        EXPECT_LE(test::LargestDifference(PixelBytes(made.reduced), test::FloatingPointSrgb(profile, plain, false)), 1);
        EXPECT_FALSE(PixelBytes(made.reduced) == plain);
    }
    TTiffOptions srgb = Options(PHOTOMETRIC_RGB);
    srgb.iccProfile = fixtures::SrgbProfile();
    // A profile that already describes sRGB has nothing to convert, so here the match must be
    // exact, with no level to spare.
    EXPECT_TRUE(PixelBytes(test::CopyOf("srgb.tif", fixtures::EncodeTiff(rgb, srgb)).reduced) == plain);

    // CMYK through its profile: reduced in its inks, the reduced inks converted; far from plain
    // inversion.
    const TRasterPicture inks = TestRaster(300, 450, 4, false);
    TTiffOptions press = Options(PHOTOMETRIC_SEPARATED, COMPRESSION_LZW);
    press.iccProfile = fixtures::PressCmykProfile();
    const test::TCopyOf made = test::CopyOf("press.tif", fixtures::EncodeTiff(inks, press));
    // The inks must be resampled before the conversion. Converting first and reducing the RGB
    // result would give other values, because the conversion is not linear. The last argument is
    // true where the bytes are inks, four to a pixel.
    const std::vector<uint8_t> expected = test::FloatingPointSrgb(press.iccProfile, test::ReducedInks(inks), true);
    EXPECT_LE(test::LargestDifference(PixelBytes(made.reduced), expected), 1);
    // At least one channel must be 10 or more levels away from plain inversion, which shows that
    // the profile was really used.
    EXPECT_GE(test::LargestDifference(PixelBytes(made.reduced),
                                      PixelBytes(test::Reduced(test::ShownPicture(inks, Shown(TKind::Inks))))),
              10);
}

// libtiff's own reading of a file into RGBA (which for JPEG-compressed YCbCr asks libjpeg for RGB
// too), as blue, green, red.
TBitmap LibtiffPicture(const std::vector<uint8_t>& file) {
    // Used where the samples written cannot serve as the reference. If the file does not open, the
    // failure is recorded and an empty bitmap returned: an ASSERT cannot be used in a function
    // that returns a value.
    test::TempDir dir;
    test::WriteFileBytes(dir.File("reference.tif"), file);
    TIFF* tiff = TIFFOpen(dir.File("reference.tif").c_str(), "r");
    EXPECT_NE(tiff, nullptr);
    TBitmap picture;
    if (tiff == nullptr) return picture;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Widened before multiplying, so that the product is not cut to 32 bits.
    std::vector<uint32_t> rgba(static_cast<size_t>(width) * height);
    // Without the orientation argument libtiff puts the bottom row first; ORIENTATION_TOPLEFT
    // makes row 0 the top one, as the scan lines below expect. The final 0 lets it go on after a
    // decoding error.
    EXPECT_EQ(TIFFReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(tiff);
    picture = test::SizedPicture(static_cast<int>(width), static_cast<int>(height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = rgba[static_cast<size_t>(y) * width + x];
            uint8_t* out = picture.ScanLine(static_cast<int>(y)) + 3 * x;
            // libtiff packs red in the lowest byte of the pixel; its macros pick the channels out,
            // and they are stored in the bitmap's blue, green, red order.
            out[0] = static_cast<uint8_t>(TIFFGetB(pixel));
            out[1] = static_cast<uint8_t>(TIFFGetG(pixel));
            out[2] = static_cast<uint8_t>(TIFFGetR(pixel));
        }
    return picture;
}

// JPEG loses detail, so the written samples are no reference. The same file is decoded by libtiff
// instead and reduced by the same resampler, with one level allowed between the two.
TEST(TiffJob, JpegCompressedYCbCrIsLibtiffsRgb) {
    const TRasterPicture rgb = TestRaster(320, 480, 3, false);
    // 0 writes no tiles. With 64, the width of 320 is exactly 5 tiles, while the height of 480
    // leaves the last row of tiles half used.
    for (const int tiles : {0, 64}) {
        SCOPED_TRACE(tiles);
        TTiffOptions options = Options(PHOTOMETRIC_RGB);
        options.ycbcr = true;
        options.tileSide = tiles;
        const std::vector<uint8_t> file = fixtures::EncodeTiff(rgb, options);
        const test::TCopyOf made = test::CopyOf("jpeg.tif", file);
        EXPECT_LE(test::LargestDifference(PixelBytes(made.reduced), PixelBytes(test::Reduced(LibtiffPicture(file)))), 1);
    }
}

TEST(TiffJob, DamagedAndForeignFilesArePassedOverWithTheirReasonAndNothingIsWritten) {
    for (const auto& file : fixtures::MakeDamagedTiffFiles()) {
        SCOPED_TRACE(file.name);
        test::TempDir dir;
        test::WriteFileBytes(dir.File(file.name), file.bytes);
        const TResizeResult result = ResizePhotograph(dir.File(file.name), kTargetHeight);
        EXPECT_EQ(result.outcome, TResizeOutcome::Unreadable);
        // The fixture's name selects the reason to expect: 20000x20000, for instance, means 400
        // million pixels, over the limit of 300 million. Size is tested first, then unsupported
        // kinds; whatever matches neither must report damage, so a new fixture needs a name that
        // fits its reason.
        const bool huge = file.name.find("100000") != std::string::npos || file.name.find("20000x20000") != std::string::npos;
        const bool foreign = file.name.find("float") != std::string::npos || file.name.find("lab") != std::string::npos ||
                             file.name.find("12-bit") != std::string::npos;
        const std::string reason = result.reasonText;
        if (huge)
            EXPECT_EQ(reason, "too large: more than 300 million pixels");
        else if (foreign)
            EXPECT_NE(reason.find("are not supported"), std::string::npos) << reason;
        else
            EXPECT_EQ(reason.rfind("damaged: ", 0), 0u) << reason;
        // The source must be the only file left in the folder: no copy, and no partial or
        // temporary file either.
        EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{file.name});
    }
    // The files they were made from are read: what fails above is the damage.
    for (const auto& file : fixtures::MakeTiffSamples()) {
        SCOPED_TRACE(file.name);
        test::TempDir dir;
        test::WriteFileBytes(dir.File(file.name), file.bytes);
        // Only the outcome matters here; the pixels are compared in the tests above.
        EXPECT_EQ(ResizePhotograph(dir.File(file.name), 16).outcome, TResizeOutcome::Written);
    }
}

TEST(TiffJob, TheBatchToolResizesAScanUpright) {
    test::TempDir dir;
    TTiffOptions options = Options(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    // Stored as 800 x 600 and turned a quarter, the scan stands 600 x 800; at a height of 400 its
    // width is 600 * 400 / 800 = 300. A copy left unturned would be 533 wide.
    options.orientation = 6;
    test::WriteFileBytes(dir.File("scan_001.tif"), fixtures::EncodeTiff(TestRaster(800, 600, 3, false), options));
    // Starts at a value other than success, so that a status that was never set fails the check
    // below.
    int status = -1;
    const std::string output = test::RunShellOutput(test::Quoted(KZM_BATCH_TOOL) + " " + test::Quoted(dir.File("scan_001.tif")), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find(dir.File("scan_001.tif") + ": written " + dir.File("scan_001_kzm.jpg")), std::string::npos) << output;
    TBitmap copy;
    // The size checks mean nothing without a loaded copy, so a failure to load ends the test here.
    ASSERT_TRUE(LoadJpegFile(copy, dir.Path().string() + "/", "scan_001_kzm.jpg"));
    EXPECT_EQ(copy.Width(), 300);
    EXPECT_EQ(copy.Height(), 400);
}

TEST(TiffJob, WithoutLibtiffTheReasonNamesThePackage) {
    test::TempDir dir;
    // The file itself is sound and is written by the test's own process, which has libtiff; only
    // the tool runs without it. The missing library is then the one cause left for passing the
    // file over.
    test::WriteFileBytes(dir.File("tall.tif"), fixtures::EncodeTiff(TestRaster(320, 480, 3, false), Options(PHOTOMETRIC_RGB)));
    const std::string output = test::BatchToolWithoutLibrary("libtiff\\.so\\.6", dir.File("tall.tif"));
    // Empty output means the tool could not be run with the library hidden, which says nothing
    // about the tool, so the test is skipped and not failed.
    if (output.empty()) GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_NE(output.find(dir.File("tall.tif") + ": passed over (no TIFF decoder: install libtiff6)"), std::string::npos) << output;
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"tall.tif"});
}

}  // namespace
}  // namespace kzm
