// What the resize job makes of photographs that carry a colour profile: sRGB copies of wide-gamut
// and CMYK-profiled photographs (checked against LittleCMS converting the same reduced pixels in
// floating point), and for every other photograph the very bytes its pixels give without a profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "IccFixtures.h"
#include "platform/FileSystem.h"
#include "processing/JpegSegments.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "support/ColourReference.h"
#include "support/ReducedPicture.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using Segments = std::vector<std::vector<uint8_t>>;
using test::PixelBytes;
using test::TempDir;

struct TJobResult {
    TBitmap reduced;            // the copy's picture, in sRGB, before it was encoded
    std::vector<uint8_t> copy;  // the copy's bytes
};

// The job's copy of the photograph, and its picture as the job's pieces make it, which the copy
// must be the encoding of.
TJobResult RunJob(const std::vector<uint8_t>& jpeg) {
    TempDir dir;
    test::WriteFileBytes(dir.File("photo.jpg"), jpeg);
    TJobResult result{test::ReducedPicture(dir.File("photo.jpg")), {}};
    EXPECT_EQ(ResizePhotograph(dir.File("photo.jpg"), 400).outcome, TResizeOutcome::Written);
    result.copy = test::ReadFileBytes(dir.File("photo_kzm.jpg"));
    EXPECT_TRUE(result.copy == test::EncodeJpeg(result.reduced, 100));
    return result;
}

// The markers of a JPEG file's header segments, in order.
std::vector<uint8_t> Layout(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> markers;
    VisitJpegSegments(jpeg.data(), jpeg.size(), [&](const TJpegSegment& segment) {
        markers.push_back(segment.marker);
        return true;
    });
    return markers;
}

std::vector<uint8_t> ColourPhoto() { return test::EncodeJpeg(test::MakeTestPicture(300, 520), 92); }

// Photographs in sRGB, or whose profile cannot be trusted or does not apply, give byte for byte the
// copy of the same photograph without a profile.
TEST(ColourJob, PhotographsWithoutAForeignProfileGiveTheCopyOfTheirPixelsAsTheyAre) {
    const std::vector<uint8_t> colour = ColourPhoto();
    const std::vector<uint8_t> gray =
        test::EncodeWithLibjpeg({.width = 90, .height = 450, .colour = test::TJpegColour::Gray});
    const std::vector<uint8_t> p3 = fixtures::DisplayP3Profile();
    const Segments p3Chunks = fixtures::IccSegments(p3, 150);
    std::vector<uint8_t> p3ClaimingMore = p3;
    p3ClaimingMore[3] = static_cast<uint8_t>(p3ClaimingMore[3] + 1);
    std::vector<uint8_t> notAProfile(500, 0x5A);
    notAProfile[0] = notAProfile[1] = 0;
    notAProfile[2] = 0x01;
    notAProfile[3] = 0xF4;
    const struct {
        const char* name;
        const std::vector<uint8_t>& photo;
        Segments segments;
    } cases[] = {
        {"sRGB", colour, fixtures::IccSegments(fixtures::SrgbProfile())},
        {"sRGB in chunks, last first", colour, [] {
             Segments s = fixtures::IccSegments(fixtures::SrgbProfile(), 100);
             std::swap(s.front(), s.back());
             return s;
         }()},
        {"P3 with a chunk missing", colour, {p3Chunks[0], p3Chunks[1], p3Chunks[3]}},
        {"P3 with a wrong count", colour, [&] {
             Segments s = p3Chunks;
             s[1][17] = 5;
             return s;
         }()},
        {"P3 cut short", colour, fixtures::IccSegments(p3ClaimingMore)},
        {"bytes that are no profile", colour, fixtures::IccSegments(notAProfile)},
        {"a gray profile on colour", colour, fixtures::IccSegments(fixtures::GrayProfile())},
        {"a CMYK profile on colour", colour, fixtures::IccSegments(fixtures::PressCmykProfile())},
        {"gray with a gray profile", gray, fixtures::IccSegments(fixtures::GrayProfile())},
        {"gray with a P3 profile", gray, fixtures::IccSegments(p3)},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> unprofiled = RunJob(c.photo).copy;
        ASSERT_FALSE(unprofiled.empty()) << c.name;
        EXPECT_TRUE(RunJob(fixtures::WithSegments(c.photo, c.segments)).copy == unprofiled) << c.name;
    }
}

// A wide-gamut photograph's reduced picture is converted to sRGB; the copy's file has the layout
// of every other copy (no profile, no other application segment).
TEST(ColourJob, WideGamutPhotographsAreConvertedAfterResampling) {
    const std::vector<uint8_t> photo = ColourPhoto();
    const TJobResult plain = RunJob(photo);
    const struct {
        const char* name;
        std::vector<uint8_t> profile;
        size_t chunkSize;
    } cases[] = {
        {"Display P3", fixtures::DisplayP3Profile(), 65519},
        {"Display P3 in chunks of 64 bytes", fixtures::DisplayP3Profile(), 64},
        {"Adobe RGB", fixtures::AdobeRgbProfile(), 65519},
    };
    for (const auto& c : cases) {
        const TJobResult converted = RunJob(fixtures::WithIccProfile(photo, c.profile, c.chunkSize));
        const std::vector<uint8_t> expected =
            test::FloatingPointSrgb(c.profile, PixelBytes(plain.reduced), false, false);
        EXPECT_LE(test::LargestDifference(PixelBytes(converted.reduced), expected), 1) << c.name;
        EXPECT_GE(test::LargestDifference(PixelBytes(converted.reduced), PixelBytes(plain.reduced)), 10)
            << c.name << ": hardly converted";
        EXPECT_EQ(Layout(converted.copy), Layout(plain.copy)) << c.name;
    }
}

// The inks of a four-component file as libjpeg gives them (CMYK, YCCK turned into CMYK).
std::vector<uint8_t> DecodeInks(const std::vector<uint8_t>& jpeg, int& width, int& height) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    std::vector<uint8_t> inks(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = inks.data() + static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(width) * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return inks;
}

// The inks resampled as the whole-picture resampler resamples colour pictures, channel by channel.
std::vector<uint8_t> ResampledInks(const std::vector<uint8_t>& inks, int width, int height) {
    std::vector<uint8_t> resampled;
    TBitmap reducedChannels[4];
    for (int c = 0; c < 4; ++c) {
        TBitmap channel;
        channel.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                channel.ScanLine(y)[3 * x] = inks[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4 + c];
        reducedChannels[c] = test::SizedPicture(ReducedWidth(400, width, height), 400);
        ResampleBitmap(channel, reducedChannels[c]);
    }
    const TBitmap& first = reducedChannels[0];
    for (int y = 0; y < first.Height(); ++y)
        for (int x = 0; x < first.Width(); ++x)
            for (const TBitmap& channel : reducedChannels) resampled.push_back(channel.ScanLine(y)[3 * x]);
    return resampled;
}

// A CMYK photograph with a CMYK profile: resampled in its inks, the reduced inks converted through
// the profile. Without a profile (or with one for another colour space) it is converted by plain
// inversion.
TEST(ColourJob, CmykPhotographsWithAProfileAreConvertedThroughIt) {
    using test::TJpegColour;
    const std::vector<uint8_t> press = fixtures::PressCmykProfile();
    const struct {
        const char* name;
        test::TLibjpegOptions options;
    } cases[] = {
        {"CMYK, Adobe (inverted inks)", {.width = 150, .height = 430, .colour = TJpegColour::Cmyk, .varyInks = true}},
        {"CMYK, plain inks",
         {.width = 150, .height = 430, .colour = TJpegColour::Cmyk, .adobeMarker = false, .varyInks = true}},
        {"YCCK, Adobe", {.width = 150, .height = 430, .colour = TJpegColour::Ycck, .varyInks = true}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> photo = test::EncodeWithLibjpeg(c.options);
        const TJobResult plain = RunJob(photo);
        EXPECT_TRUE(RunJob(fixtures::WithIccProfile(photo, fixtures::DisplayP3Profile())).copy == plain.copy) << c.name;

        const TJobResult converted = RunJob(fixtures::WithIccProfile(photo, press, 1000));
        int width = 0, height = 0;
        const std::vector<uint8_t> inks = DecodeInks(photo, width, height);
        const std::vector<uint8_t> expected =
            test::FloatingPointSrgb(press, ResampledInks(inks, width, height), true, c.options.adobeMarker);
        EXPECT_LE(test::LargestDifference(PixelBytes(converted.reduced), expected), 1) << c.name;
        EXPECT_GE(test::LargestDifference(PixelBytes(converted.reduced), PixelBytes(plain.reduced)), 10)
            << c.name << ": no different from plain inversion";
        EXPECT_EQ(Layout(converted.copy), Layout(plain.copy)) << c.name;
    }
}

}  // namespace
}  // namespace kzm
