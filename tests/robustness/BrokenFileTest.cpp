// Every broken-file fixture through the codec and the whole job: each has one expected outcome,
// and in no case is the photograph itself touched or a stray output left behind.
#include <algorithm>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "robustness/OriginalWatch.h"
#include "support/TestSupport.h"

namespace kzm::test {

// Failure messages name the fixture instead of dumping its bytes.
void PrintTo(const TBrokenFixture& fixture, std::ostream* out) { *out << fixture.name; }

namespace {

const char* Describe(TExpected expected) {
    switch (expected) {
        case TExpected::Resized: return "resized";
        case TExpected::NotTaller: return "not taller";
        case TExpected::RefusedAtHeader: return "refused at the header";
        case TExpected::FailsToDecode: return "fails to decode";
    }
    return "?";
}

// What the codec alone does with the bytes: refuse them while reading, fail while decoding, or
// give a picture.
TExpected CodecOutcome(const std::string& path, TBitmap& picture) {
    TJPEGImage jpeg;
    try {
        jpeg.ReadFromFile(path);
    } catch (const EJPEG&) {
        return TExpected::RefusedAtHeader;
    }
    try {
        jpeg.CopyToBitmap(picture);
    } catch (const EJPEG&) {
        return TExpected::FailsToDecode;
    }
    return picture.Height() > 400 ? TExpected::Resized : TExpected::NotTaller;
}

class BrokenFileTest : public ::testing::TestWithParam<TBrokenFixture> {};

TEST_P(BrokenFileTest, HasItsExpectedOutcome) {
    const TBrokenFixture& fixture = GetParam();
    TempDir dir;
    const std::string photo = dir.File("photo.jpg");
    WriteFileBytes(photo, fixture.bytes);
    const TOriginalWatch original(photo);

    TBitmap picture;
    EXPECT_STREQ(Describe(CodecOutcome(photo, picture)), Describe(fixture.expected));

    const TResizeResult result = ResizePhotograph(photo, 400);
    switch (fixture.expected) {
        case TExpected::Resized: {
            ASSERT_EQ(result.outcome, TResizeOutcome::Written);
            TJPEGImage copy;
            copy.ReadFromFile(dir.File("photo_kzm.jpg"));
            EXPECT_EQ(copy.PixelHeight(), 400);
            EXPECT_GE(copy.PixelWidth(), 1);
            break;
        }
        case TExpected::NotTaller:
            EXPECT_EQ(result.outcome, TResizeOutcome::NotTaller);
            break;
        case TExpected::RefusedAtHeader:
        case TExpected::FailsToDecode:
            EXPECT_EQ(result.outcome, TResizeOutcome::Unreadable);
            break;
    }
    if (fixture.expected != TExpected::Resized) {
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"photo.jpg"});
    }
    EXPECT_TRUE(original.Untouched());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenFileTest, ::testing::ValuesIn(MakeBrokenFixtures()),
                         [](const ::testing::TestParamInfo<TBrokenFixture>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A file of a few hundred bytes claiming a picture just inside the size limit is read (the
// refusal is by size, not by how short the file is); one pixel row more is refused.
TEST(PictureSizeLimit, AcceptsUpToTheLimitAtTheHeader) {
    const std::vector<uint8_t> tiny = EncodeJpeg(MakeTestPicture(8, 8), 90);
    TMemoryStream inside, outside;
    const auto atLimit = WithClaimedSize(tiny, 20000, 15000);
    const auto overLimit = WithClaimedSize(tiny, 20000, 15001);
    inside.WriteBuffer(atLimit.data(), atLimit.size());
    outside.WriteBuffer(overLimit.data(), overLimit.size());
    inside.SetPosition(0);
    outside.SetPosition(0);
    TJPEGImage jpeg;
    jpeg.ReadFromStream(inside);
    EXPECT_EQ(jpeg.PixelWidth(), 20000);
    EXPECT_EQ(jpeg.PixelHeight(), 15000);
    EXPECT_THROW(jpeg.ReadFromStream(outside), EJPEG);
}

// Four-component files come out in their real colours: pure cyan ink, stored inverted with the
// Adobe marker, plainly without it, and through YCCK.
TEST(FourComponentColours, CyanInkGivesCyan) {
    struct Case {
        const char* name;
        TLibjpegOptions options;
    };
    const Case cases[] = {
        {"cmyk-adobe", {.width = 16, .height = 16, .colour = TJpegColour::Cmyk, .inks = {0, 255, 255, 255}}},
        {"cmyk-plain",
         {.width = 16, .height = 16, .colour = TJpegColour::Cmyk, .adobeMarker = false, .inks = {255, 0, 0, 0}}},
        {"ycck-adobe", {.width = 16, .height = 16, .colour = TJpegColour::Ycck, .inks = {0, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = EncodeWithLibjpeg(c.options);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), bytes.size());
        stream.SetPosition(0);
        TJPEGImage jpeg;
        jpeg.ReadFromStream(stream);
        TBitmap picture;
        jpeg.CopyToBitmap(picture);
        ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
        const uint8_t* pixel = picture.ScanLine(8) + 3 * 8;
        EXPECT_GE(pixel[0], 245);  // blue
        EXPECT_GE(pixel[1], 245);  // green
        EXPECT_LE(pixel[2], 10);   // red
    }
}

}  // namespace
}  // namespace kzm::test
