// WebP photographs through the resize job. Each fixture is made here with libwebp's own encoder;
// its copy must be the one resampler's reduction of the picture libwebp decodes in one call (for a
// lossless file, the very pixels that were encoded), turned by its EXIF orientation, laid on white
// where it is transparent, and encoded as every copy is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <webp/decode.h>

#include "IccFixtures.h"
#include "WebpFixtures.h"
#include "WebpJxlSupport.h"
#include "platform/CopyName.h"
#include "platform/Streams.h"
#include "processing/CopyWriter.h"
#include "processing/Orientation.h"
#include "processing/PhotographDecoder.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/ReducedPicture.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using fixtures::TWebpOptions;
using test::PixelBytes;
using test::TempDir;

// libwebp's own decoding of the whole file in one call, laid on white.
TBitmap LibwebpPicture(const std::vector<uint8_t>& file) {
    int width = 0, height = 0;
    uint8_t* rgba = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
    if (rgba == nullptr) return {};
    TBitmap picture = test::PictureOf(rgba, width, height, 3, true);
    WebPFree(rgba);
    return picture;
}

// The picture the program decodes from a file, whole (the decoder into a TBitmapSink).
TBitmap DecodedPicture(const std::string& path) {
    TFileStream file(path, TFileMode::OpenReadShareDenyWrite);
    TBitmap picture;
    TBitmapSink sink(picture);
    DecodePhotograph(file, file.Size(), TDecodeSettings{}, sink);
    return picture;
}

TWebpOptions Lossy(int orientation = 0) {
    TWebpOptions options;
    options.lossless = false;
    options.orientation = orientation;
    return options;
}
TWebpOptions Lossless(int orientation = 0, bool prefix = false) {
    TWebpOptions options;
    options.orientation = orientation;
    options.exifPrefix = prefix;
    return options;
}

// A picture of a few colours, which libwebp's lossless coder stores through a palette.
std::vector<uint8_t> FewColours(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    static const uint8_t kColours[4][3] = {{200, 30, 40}, {20, 160, 60}, {250, 250, 240}, {10, 20, 120}};
    for (size_t i = 0; i < pixels.size() / 3; ++i)
        for (int c = 0; c < 3; ++c) pixels[3 * i + static_cast<size_t>(c)] = kColours[(i / 7 + i / 900) % 4][c];
    return pixels;
}

TEST(WebpJob, CopiesAreTheResamplingOfLibwebpsPictureTurnedUprightAndLaidOnWhite) {
    struct Case {
        const char* what;
        const char* name;
        int width, height;
        bool alpha;
        TWebpOptions options;
        bool fewColours = false;
    };
    const std::vector<Case> cases = {
        {"lossless", "edit.webp", 640, 480, false, Lossless()},
        {"lossy", "photo.WEBP", 640, 480, false, Lossy()},
        {"lossless with transparency", "sticker.webp", 640, 480, true, Lossless()},
        {"lossy with transparency (an ALPH chunk)", "cutout.webp", 640, 480, true, Lossy()},
        {"lossless through a palette", "chart.webp", 600, 450, false, Lossless(), true},
        {"turned 90 degrees by its EXIF chunk", "turned.webp", 640, 480, false, Lossless(6)},
        {"turned 180 degrees, lossy", "upside-down.webp", 640, 480, false, Lossy(3)},
        {"turned 270 degrees, EXIF after \"Exif\\0\\0\"", "left.webp", 640, 480, false, Lossless(8, true)},
        {"mirrored, with transparency", "mirrored.webp", 640, 480, true, Lossless(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<uint8_t> pixels = c.fewColours ? FewColours(c.width, c.height) : fixtures::TestPixels(c.width, c.height, c.alpha);
        const std::vector<uint8_t> file = fixtures::EncodeWebp(pixels, c.width, c.height, c.alpha, c.options);
        test::WriteFileBytes(dir.File(c.name), file);

        TBitmap decoded = LibwebpPicture(file);
        if (c.options.lossless) {
            ASSERT_TRUE(PixelBytes(decoded) == PixelBytes(test::PictureOf(pixels, c.width, c.height, 3, c.alpha)));
        }
        OrientBitmap(decoded, c.options.orientation);
        const TBitmap expected = test::Reduced(decoded);
        const TBitmap reduced = test::ReducedPicture(dir.File(c.name));
        ASSERT_EQ(reduced.Width(), expected.Width());
        ASSERT_EQ(reduced.Height(), kTargetHeight);
        EXPECT_TRUE(PixelBytes(reduced) == PixelBytes(expected));

        const TResizeResult result = ResizePhotograph(dir.File(c.name), kTargetHeight);
        ASSERT_EQ(result.outcome, TResizeOutcome::Written);
        EXPECT_EQ(result.outputPath, dir.File(OutputFileName(c.name)));
        EXPECT_TRUE(test::ReadFileBytes(result.outputPath) == test::EncodeJpeg(expected, kCopyQuality));
    }
}

// The incremental decoder, fed a block at a time and read (and its rows given back) behind it,
// gives the picture libwebp decodes in one call: lossy pictures of many blocks of coded data,
// lossless ones, transparent ones.
TEST(WebpJob, IncrementalDecodingGivesTheOneCallPicture) {
    struct Case {
        const char* what;
        bool alpha;
        TWebpOptions options;
    };
    TWebpOptions best = Lossy();
    best.quality = 100;
    const std::vector<Case> cases = {
        {"lossy at quality 100", false, best},
        {"lossy with transparency", true, best},
        {"lossless", false, Lossless()},
        {"lossless with transparency", true, Lossless()},
    };
    // Noise makes the coded data large: more than one block of it.
    const int width = 900, height = 700;
    std::vector<uint8_t> rgba = fixtures::TestPixels(width, height, true);
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3) rgba[i] = static_cast<uint8_t>(rgba[i] ^ ((i * 2654435761u) >> 27));
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3) rgb.push_back(rgba[i]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<uint8_t> file = fixtures::EncodeWebp(c.alpha ? rgba : rgb, width, height, c.alpha, c.options);
        EXPECT_GT(file.size(), size_t{300} << 10);
        test::WriteFileBytes(dir.File("noise.webp"), file);
        EXPECT_TRUE(PixelBytes(DecodedPicture(dir.File("noise.webp"))) == PixelBytes(LibwebpPicture(file)));
    }
}

TEST(WebpJob, AColourProfileTakesTheColourDecision) {
    struct Case {
        const char* what;
        std::vector<uint8_t> profile;
        TWebpOptions options;
        bool converted;
    };
    const std::vector<Case> cases = {
        {"Display P3", fixtures::DisplayP3Profile(), Lossless(), true},
        {"Adobe RGB, lossy", fixtures::AdobeRgbProfile(), Lossy(), true},
        {"sRGB: kept as it is", fixtures::SrgbProfile(), Lossless(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWebpOptions options = c.options;
        options.iccProfile = c.profile;
        const std::vector<uint8_t> pixels = fixtures::TestPixels(600, 450, false);
        const std::vector<uint8_t> file = fixtures::EncodeWebp(pixels, 600, 450, false, options);
        TempDir dir;
        test::WriteFileBytes(dir.File("web.webp"), file);
        const TBitmap copyPicture = test::ReducedPicture(dir.File("web.webp"));
        const std::vector<uint8_t> reduced = PixelBytes(test::Reduced(LibwebpPicture(file)));
        if (c.converted) {
            EXPECT_LE(test::LargestDifference(PixelBytes(copyPicture), test::FloatingPointSrgb(c.profile, reduced)), 1);
            EXPECT_FALSE(PixelBytes(copyPicture) == reduced);
        } else {
            EXPECT_TRUE(PixelBytes(copyPicture) == reduced);
        }
        const TResizeResult result = ResizePhotograph(dir.File("web.webp"), kTargetHeight);
        ASSERT_EQ(result.outcome, TResizeOutcome::Written);
        EXPECT_TRUE(test::ReadFileBytes(result.outputPath) == test::EncodeJpeg(copyPicture, kCopyQuality));
    }
}

// The first frame as a viewer shows it: on the canvas, which starts clear (the animation's
// background colour is only a hint, which viewers leave aside), laid on white.
TEST(WebpJob, AnAnimationGivesItsFirstFrameOnItsCanvas) {
    const int canvasWidth = 500, canvasHeight = 620, width = 300, height = 440, x = 60, y = 100;
    const std::vector<uint8_t> first = fixtures::TestPixels(width, height, true);
    TempDir dir;
    test::WriteFileBytes(dir.File("moving.webp"), fixtures::EncodeWebpAnimation(canvasWidth, canvasHeight, first, width, height, x, y));
    TBitmap canvas = test::SizedPicture(canvasWidth, canvasHeight);
    for (int row = 0; row < canvasHeight; ++row) std::memset(canvas.ScanLine(row), 255, static_cast<size_t>(canvasWidth) * 3);
    const TBitmap frame = test::PictureOf(first, width, height, 3, true);
    for (int row = 0; row < height; ++row)
        std::memcpy(canvas.ScanLine(y + row) + x * 3, frame.ScanLine(row), static_cast<size_t>(width) * 3);
    EXPECT_TRUE(PixelBytes(DecodedPicture(dir.File("moving.webp"))) == PixelBytes(canvas));
    const TResizeResult result = ResizePhotograph(dir.File("moving.webp"), kTargetHeight);
    ASSERT_EQ(result.outcome, TResizeOutcome::Written);
    EXPECT_TRUE(test::ReadFileBytes(result.outputPath) == test::EncodeJpeg(test::Reduced(canvas), kCopyQuality));
}

TEST(WebpJob, TheBatchToolResizesAWebpPhotographUpright) {
    TempDir dir;
    test::WriteFileBytes(dir.File("photo.webp"), fixtures::EncodeWebp(fixtures::TestPixels(800, 600, false), 800, 600, false, Lossy(6)));
    test::WriteFileBytes(dir.File("broken.webp"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'});
    int status = -1;
    const std::string output = test::RunShellOutput(
        test::Quoted(KZM_BATCH_TOOL) + " " + test::Quoted(dir.File("photo.webp")) + " " + test::Quoted(dir.File("broken.webp")) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find(dir.File("photo.webp") + ": written " + dir.File("photo_kzm.jpg")), std::string::npos) << output;
    EXPECT_NE(output.find(dir.File("broken.webp") + ": passed over (damaged: "), std::string::npos) << output;
    TBitmap copy;
    ASSERT_TRUE(LoadJpegFile(copy, dir.Path().string() + "/", "photo_kzm.jpg"));
    EXPECT_EQ(copy.Width(), 300);
    EXPECT_EQ(copy.Height(), 400);
}

// Without libwebp a WebP photograph is passed over, and the batch tool says which package reads it.
// libwebp is hidden from the tool by mounting an empty file over it in a mount namespace of its own,
// where the machine allows one (as root).
TEST(WebpJob, WithoutLibwebpTheReasonNamesThePackage) {
    TempDir dir;
    test::WriteFileBytes(dir.File("tall.webp"), fixtures::EncodeWebp(fixtures::TestPixels(320, 480, false), 320, 480, false, Lossy()));
    int status = -1;
    const std::string output = test::BatchToolWithoutLibrary("libwebp\\.so\\.7", dir.File("tall.webp"), &status);
    if (output.empty()) GTEST_SKIP() << "libwebp.so.7 is not in the linker's cache, or no mount namespace of its own here";
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(dir.File("tall.webp") + ": passed over (no WebP decoder: install libwebp7)"), std::string::npos) << output;
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"tall.webp"});
}

// Damaged and hostile files: each is passed over with its reason, quickly, and nothing is written
// beside it; the kinds of file they are made from are read when whole.
TEST(WebpRobustness, DamagedFilesArePassedOverQuicklyAndNothingIsWritten) {
    // A canvas of 100000 pixels a side is beyond the limit.
    test::ExpectDamagedPassedOverAndSamplesRead(fixtures::MakeDamagedWebpFiles(), "100000", fixtures::MakeWebpSamples());
}

}  // namespace
}  // namespace kzm
