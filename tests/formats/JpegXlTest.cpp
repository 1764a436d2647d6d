// JPEG XL photographs through the resize job. Each fixture is made here with libjxl's own encoder;
// its copy must be the one resampler's reduction of the picture libjxl decodes in one call, upright
// (for a lossless file, the very pixels that were encoded, 16 bits brought to 8 by EightBitSample),
// laid on white where it is transparent, in sRGB, and encoded as every copy is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <jxl/decode.h>
#include <jxl/encode.h>

#include "IccFixtures.h"
#include "JpegXlFixtures.h"
#include "WebpJxlSupport.h"
#include "platform/CopyName.h"
#include "platform/Streams.h"
#include "processing/CopyWriter.h"
#include "processing/Orientation.h"
#include "processing/PhotographDecoder.h"
#include "processing/PixelRows.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/ReducedPicture.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using fixtures::TJpegXlOptions;
using test::PixelBytes;
using test::TempDir;

// libjxl decoding the first frame of a whole file in one call, as samples of `type`, upright
// (libjxl applying the orientation) unless `asStored`. An XYB picture whose colour space is an ICC
// profile is asked for in sRGB, as the program asks for it. The ICC profile of the decoded pixels
// goes to `profile` when given.
template <class Sample>
std::vector<Sample> LibjxlSamples(const std::vector<uint8_t>& file, JxlBasicInfo& info, bool asStored = false,
                                  std::vector<uint8_t>* profile = nullptr) {
    JxlDecoder* decoder = JxlDecoderCreate(nullptr);
    JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    JxlDecoderSetKeepOrientation(decoder, asStored ? JXL_TRUE : JXL_FALSE);
    JxlDecoderSetInput(decoder, file.data(), file.size());
    JxlDecoderCloseInput(decoder);
    std::vector<Sample> samples;
    JxlPixelFormat format{};
    for (bool done = false; !done;) {
        switch (JxlDecoderProcessInput(decoder)) {
            case JXL_DEC_BASIC_INFO:
                JxlDecoderGetBasicInfo(decoder, &info);
                format = {info.num_color_channels + (info.alpha_bits > 0 ? 1u : 0u),
                          sizeof(Sample) == 1 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
                break;
            case JXL_DEC_COLOR_ENCODING: {
                JxlColorEncoding original;
                if (!info.uses_original_profile &&
                    JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &original) != JXL_DEC_SUCCESS) {
                    JxlColorEncoding srgb;
                    JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels == 1 ? JXL_TRUE : JXL_FALSE);
                    JxlDecoderSetPreferredColorProfile(decoder, &srgb);
                }
                size_t size = 0;
                if (profile && JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) == JXL_DEC_SUCCESS) {
                    profile->resize(size);
                    JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile->data(), size);
                }
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                size_t bytes = 0;
                JxlDecoderImageOutBufferSize(decoder, &format, &bytes);
                samples.resize(bytes / sizeof(Sample));
                JxlDecoderSetImageOutBuffer(decoder, &format, samples.data(), bytes);
                break;
            }
            case JXL_DEC_FULL_IMAGE:
            case JXL_DEC_SUCCESS:
            case JXL_DEC_ERROR:
            case JXL_DEC_NEED_MORE_INPUT:
                done = true;
                break;
            default:
                break;
        }
    }
    JxlDecoderDestroy(decoder);
    if (!asStored && info.orientation > 4) std::swap(info.xsize, info.ysize);
    return samples;
}

TBitmap LibjxlPicture(const std::vector<uint8_t>& file, std::vector<uint8_t>* profile = nullptr) {
    JxlBasicInfo info{};
    const std::vector<uint8_t> samples = LibjxlSamples<uint8_t>(file, info, false, profile);
    if (samples.empty()) return {};
    return test::PictureOf(samples, static_cast<int>(info.xsize), static_cast<int>(info.ysize),
                           static_cast<int>(info.num_color_channels), info.alpha_bits > 0);
}

// The picture the program decodes from a file, whole (the decoder into a TBitmapSink).
TBitmap DecodedPicture(const std::string& path, int threads = 1) {
    TFileStream file(path, TFileMode::OpenReadShareDenyWrite);
    TBitmap picture;
    TBitmapSink sink(picture);
    TDecodeSettings settings;
    settings.threads = threads;
    DecodePhotograph(file, file.Size(), settings, sink);
    return picture;
}

TJpegXlOptions Options(bool lossless, int orientation = 1) {
    TJpegXlOptions options;
    options.lossless = lossless;
    options.orientation = orientation;
    return options;
}

std::vector<uint8_t> GrayOf(const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> gray(rgb.size() / 3);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = rgb[3 * i + 1];
    return gray;
}

TEST(JpegXlJob, CopiesAreTheResamplingOfLibjxlsPictureUprightAndLaidOnWhite) {
    struct Case {
        const char* what;
        const char* name;
        int width, height, channels;
        bool alpha;
        TJpegXlOptions options;
    };
    TJpegXlOptions container = Options(true);
    container.container = true;
    const std::vector<Case> cases = {
        {"lossless", "sunset.jxl", 640, 480, 3, false, Options(true)},
        {"lossy (XYB)", "sunset.JXL", 640, 480, 3, false, Options(false)},
        {"in the ISO media container", "boxed.jxl", 640, 480, 3, false, container},
        {"gray", "gray.jxl", 640, 480, 1, false, Options(true)},
        {"gray, lossy", "gray-lossy.jxl", 640, 480, 1, false, Options(false)},
        {"transparent", "sticker.jxl", 640, 480, 3, true, Options(true)},
        {"transparent, lossy", "sticker-lossy.jxl", 640, 480, 3, true, Options(false)},
        {"turned 90 degrees", "turned.jxl", 640, 480, 3, false, Options(true, 6)},
        {"turned 180 degrees, lossy", "upside-down.jxl", 640, 480, 3, false, Options(false, 3)},
        {"transposed", "transposed.jxl", 640, 480, 3, false, Options(true, 5)},
        {"mirrored", "mirrored.jxl", 640, 480, 3, false, Options(true, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<uint8_t> rgb = fixtures::TestPixels(c.width, c.height, c.alpha);
        const std::vector<uint8_t> pixels = c.channels == 1 ? GrayOf(rgb) : rgb;
        const std::vector<uint8_t> file = fixtures::EncodeJpegXl(pixels, c.width, c.height, c.channels, c.alpha, c.options);
        test::WriteFileBytes(dir.File(c.name), file);

        const TBitmap decoded = LibjxlPicture(file);
        if (c.options.lossless) {
            TBitmap original = test::PictureOf(pixels, c.width, c.height, c.channels, c.alpha);
            OrientBitmap(original, c.options.orientation);
            ASSERT_TRUE(PixelBytes(decoded) == PixelBytes(original));
        }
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

// libjxl's 8-bit output is its 16-bit output brought to 8 bits by EightBitSample, for every one of
// the 65536 levels: so the decoder asks for 8 bits, and a 16-bit photograph's copy is the reduction
// of its samples each brought to 8 bits by that rule.
TEST(JpegXlJob, SixteenBitSamplesComeToEightBitsByTheOneRule) {
    std::vector<uint16_t> levels(256 * 256);
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint16_t>(i);
    const std::vector<uint8_t> everyLevel = fixtures::EncodeJpegXl16(levels, 256, 256, 1, false, Options(true));
    JxlBasicInfo info{};
    const std::vector<uint16_t> deep = LibjxlSamples<uint16_t>(everyLevel, info);
    ASSERT_TRUE(deep == levels);
    const std::vector<uint8_t> shallow = LibjxlSamples<uint8_t>(everyLevel, info);
    std::vector<uint8_t> rounded(deep.size());
    EightBitSamples(deep.data(), deep.size(), rounded.data());
    EXPECT_TRUE(shallow == rounded);

    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "colour");
        const std::vector<uint16_t> pixels = fixtures::DeepTestPixels(600, 450, alpha);
        TempDir dir;
        test::WriteFileBytes(dir.File("scan.jxl"), fixtures::EncodeJpegXl16(pixels, 600, 450, 3, alpha, Options(true)));
        std::vector<uint8_t> eight(pixels.size());
        EightBitSamples(pixels.data(), pixels.size(), eight.data());
        const TBitmap expected = test::Reduced(test::PictureOf(eight, 600, 450, 3, alpha));
        EXPECT_TRUE(PixelBytes(test::ReducedPicture(dir.File("scan.jxl"))) == PixelBytes(expected));
    }
}

TEST(JpegXlJob, ColourSpacesOtherThanSrgbTakeTheColourDecision) {
    struct Case {
        const char* what;
        TJpegXlOptions options;
        std::vector<uint8_t> means;  // the profile the decoded pixels are in; empty: sRGB, kept
    };
    const std::vector<uint8_t> adobe = fixtures::AdobeRgbProfile();
    const std::vector<uint8_t> p3 = fixtures::DisplayP3Profile();
    TJpegXlOptions adobeLossless = Options(true), adobeLossy = Options(false), p3Lossless = Options(true), p3Lossy = Options(false);
    adobeLossless.iccProfile = adobeLossy.iccProfile = adobe;
    p3Lossless.displayP3 = p3Lossy.displayP3 = true;
    const std::vector<Case> cases = {
        {"an Adobe RGB profile, lossless", adobeLossless, adobe},
        {"Display P3 coded, lossless", p3Lossless, p3},
        {"Display P3 coded, XYB: libjxl gives P3", p3Lossy, p3},
        {"an Adobe RGB profile, XYB: libjxl is asked for sRGB", adobeLossy, {}},
        {"sRGB coded, XYB", Options(false), {}},
    };
    const std::vector<uint8_t> pixels = fixtures::TestPixels(600, 450, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = fixtures::EncodeJpegXl(pixels, 600, 450, 3, false, c.options);
        TempDir dir;
        test::WriteFileBytes(dir.File("edit.jxl"), file);
        const TBitmap copyPicture = test::ReducedPicture(dir.File("edit.jxl"));
        const std::vector<uint8_t> reduced = PixelBytes(test::Reduced(LibjxlPicture(file)));
        if (c.means.empty()) {
            EXPECT_TRUE(PixelBytes(copyPicture) == reduced);
        } else {
            EXPECT_LE(test::LargestDifference(PixelBytes(copyPicture), test::FloatingPointSrgb(c.means, reduced)), 1);
            EXPECT_FALSE(PixelBytes(copyPicture) == reduced);
        }
        // Whichever way: the colours the picture was made in, shown in sRGB.
        const std::vector<uint8_t> shown = c.options.iccProfile.empty() && !c.options.displayP3
                                               ? PixelBytes(test::Reduced(test::PictureOf(pixels, 600, 450, 3, false)))
                                               : test::FloatingPointSrgb(c.options.iccProfile.empty() ? p3 : adobe,
                                                                         PixelBytes(test::Reduced(test::PictureOf(pixels, 600, 450, 3, false))));
        EXPECT_LT(test::MeanDifference(PixelBytes(copyPicture), shown), 2.0);
        const TResizeResult result = ResizePhotograph(dir.File("edit.jxl"), kTargetHeight);
        ASSERT_EQ(result.outcome, TResizeOutcome::Written);
        EXPECT_TRUE(test::ReadFileBytes(result.outputPath) == test::EncodeJpeg(copyPicture, kCopyQuality));
    }
}

// A recompressed JPEG is decoded as pixels like any other JPEG XL file (its JPEG is not rebuilt);
// an animation gives its first frame.
TEST(JpegXlJob, RecompressedJpegsAndAnimationsGiveTheirPicture) {
    TempDir dir;
    test::WriteTestJpeg(dir.File("camera.jpg"), 640, 480, 92);
    const std::vector<uint8_t> recompressed = fixtures::RecompressJpeg(test::ReadFileBytes(dir.File("camera.jpg")));
    test::WriteFileBytes(dir.File("camera.jxl"), recompressed);
    EXPECT_TRUE(PixelBytes(test::ReducedPicture(dir.File("camera.jxl"))) == PixelBytes(test::Reduced(LibjxlPicture(recompressed))));
    TBitmap jpeg;
    ASSERT_TRUE(LoadJpegFile(jpeg, dir.Path().string() + "/", "camera.jpg"));
    EXPECT_LT(test::MeanDifference(PixelBytes(test::ReducedPicture(dir.File("camera.jxl"))), PixelBytes(test::Reduced(jpeg))), 1.0);

    const std::vector<uint8_t> first = fixtures::TestPixels(500, 600, true);
    test::WriteFileBytes(dir.File("moving.jxl"), fixtures::EncodeJpegXlAnimation(first, 500, 600));
    EXPECT_TRUE(PixelBytes(DecodedPicture(dir.File("moving.jxl"))) == PixelBytes(test::PictureOf(first, 500, 600, 3, true)));
    EXPECT_EQ(ResizePhotograph(dir.File("moving.jxl"), kTargetHeight).outcome, TResizeOutcome::Written);
}

// libjxl's threads (as many as the caller allows) give the picture one thread gives.
TEST(JpegXlJob, ThreadsGiveThePictureOneThreadGives) {
    TempDir dir;
    test::WriteFileBytes(dir.File("big.jxl"), fixtures::EncodeJpegXl(fixtures::TestPixels(1200, 900, false), 1200, 900, 3, false, Options(false)));
    const std::vector<uint8_t> alone = PixelBytes(DecodedPicture(dir.File("big.jxl")));
    for (int run = 0; run < 3; ++run) EXPECT_TRUE(PixelBytes(DecodedPicture(dir.File("big.jxl"), 4)) == alone) << "run " << run;
}

TEST(JpegXlJob, TheBatchToolResizesAJpegXlPhotographUpright) {
    TempDir dir;
    test::WriteFileBytes(dir.File("sunset.jxl"),
                         fixtures::EncodeJpegXl(fixtures::TestPixels(800, 600, false), 800, 600, 3, false, Options(false, 6)));
    // Damaged so that libjxl reports it: on its own it would print a line of its own about it.
    std::vector<uint8_t> broken = fixtures::EncodeJpegXl(fixtures::TestPixels(120, 440, false), 120, 440, 3, false, Options(true));
    for (size_t i = 2; i < broken.size(); ++i) broken[i] = static_cast<uint8_t>(i * 131 + 7);
    test::WriteFileBytes(dir.File("broken.jxl"), broken);
    int status = -1;
    const std::string output = test::RunShellOutput(
        test::Quoted(KZM_BATCH_TOOL) + " " + test::Quoted(dir.File("sunset.jxl")) + " " + test::Quoted(dir.File("broken.jxl")) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find(dir.File("sunset.jxl") + ": written " + dir.File("sunset_kzm.jpg")), std::string::npos) << output;
    EXPECT_NE(output.find(dir.File("broken.jxl") + ": passed over (damaged: "), std::string::npos) << output;
    // The two lines of the photographs, and nothing from the library.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
    TBitmap copy;
    ASSERT_TRUE(LoadJpegFile(copy, dir.Path().string() + "/", "sunset_kzm.jpg"));
    EXPECT_EQ(copy.Width(), 300);
    EXPECT_EQ(copy.Height(), 400);
}

// Without libjxl a JPEG XL photograph is passed over, and the batch tool says which package reads
// it (libjxl hidden from the tool as in the WebP test).
TEST(JpegXlJob, WithoutLibjxlTheReasonNamesThePackage) {
    TempDir dir;
    test::WriteFileBytes(dir.File("tall.jxl"), fixtures::EncodeJpegXl(fixtures::TestPixels(320, 480, false), 320, 480, 3, false, Options(false)));
    int status = -1;
    const std::string output = test::BatchToolWithoutLibrary("libjxl\\.so\\.0\\.7", dir.File("tall.jxl"), &status);
    if (output.empty()) GTEST_SKIP() << "libjxl.so.0.7 is not in the linker's cache, or no mount namespace of its own here";
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(dir.File("tall.jxl") + ": passed over (no JPEG XL decoder: install libjxl0.7)"), std::string::npos) << output;
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"tall.jxl"});
}

// Damaged and hostile files: each is passed over with its reason, quickly, and nothing is written
// beside it; the kinds of file they are made from are read when whole.
TEST(JpegXlRobustness, DamagedFilesArePassedOverQuicklyAndNothingIsWritten) {
    // A picture claiming 1073741824 pixels a side is beyond the limit.
    test::ExpectDamagedPassedOverAndSamplesRead(fixtures::MakeDamagedJpegXlFiles(), "1073741824", fixtures::MakeJpegXlSamples());
}

}  // namespace
}  // namespace kzm
