// The job writes the copy while its photograph is decoded where its caller allows it and the copy's
// rows come top to bottom; otherwise the copy's whole picture is made first. Both must give the same
// file, byte for byte, for every kind of photograph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IccFixtures.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TResizeResult Resize(const std::string& path, TCopyWriting writing) {
    return ResizePhotograph(path, 400, TResizeSettings{TDecodeSettings{}, writing});
}

std::vector<uint8_t> Oriented(const std::vector<uint8_t>& jpeg, int orientation) {
    return test::WithSegment(jpeg, test::ExifSegment(orientation, false));
}

TEST(StreamedCopy, IsTheCopyMadeWholeForEveryKindOfPhotograph) {
    const std::vector<uint8_t> colour = test::EncodeJpeg(test::MakeTestPicture(1203, 811), 88);
    test::TLibjpegOptions grayOptions;
    grayOptions.width = 530;
    grayOptions.height = 1001;
    grayOptions.colour = test::TJpegColour::Gray;
    test::TLibjpegOptions progressiveOptions;
    progressiveOptions.width = 700;
    progressiveOptions.height = 913;
    progressiveOptions.progressive = true;
    progressiveOptions.lumaSampling[1] = 1;
    test::TLibjpegOptions inkOptions;
    inkOptions.width = 300;
    inkOptions.height = 620;
    inkOptions.colour = test::TJpegColour::Cmyk;
    inkOptions.varyInks = true;
    const struct {
        const char* name;
        std::vector<uint8_t> photo;
    } cases[] = {
        {"upright", colour},
        {"mirrored left to right", Oriented(colour, 2)},
        {"turned half round", Oriented(colour, 3)},
        {"stored sideways", Oriented(colour, 6)},
        {"with a Display P3 profile", fixtures::WithIccProfile(colour, fixtures::DisplayP3Profile())},
        {"gray", test::EncodeWithLibjpeg(grayOptions)},
        {"progressive 4:2:2", test::EncodeWithLibjpeg(progressiveOptions)},
        {"inks with a press profile",
         fixtures::WithIccProfile(test::EncodeWithLibjpeg(inkOptions), fixtures::PressCmykProfile())},
        {"one column", test::EncodeJpeg(test::MakeTestPicture(1, 900))},
        {"one row more than the copy", test::EncodeJpeg(test::MakeTestPicture(640, 401))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir streamed, whole;
        WriteFileBytes(streamed.File("photo.jpg"), c.photo);
        WriteFileBytes(whole.File("photo.jpg"), c.photo);
        const TResizeResult result = Resize(streamed.File("photo.jpg"), TCopyWriting::WhileReading);
        ASSERT_EQ(result.outcome, TResizeOutcome::Written);
        EXPECT_EQ(result.outputPath, streamed.File("photo_kzm.jpg"));
        ASSERT_EQ(Resize(whole.File("photo.jpg"), TCopyWriting::AfterReading).outcome, TResizeOutcome::Written);
        const std::vector<uint8_t> copy = ReadFileBytes(streamed.File("photo_kzm.jpg"));
        EXPECT_FALSE(copy.empty());
        EXPECT_TRUE(copy == ReadFileBytes(whole.File("photo_kzm.jpg")));
        EXPECT_EQ(test::FilesIn(streamed.Path()), (std::vector<std::string>{"photo.jpg", "photo_kzm.jpg"}));
    }
}

// A photograph found broken once its copy was begun (the copy's file is opened as soon as the
// picture's size is known) is passed over as before: an old copy keeps its bytes and no other file
// is left.
TEST(StreamedCopy, APhotographThatTurnsOutBrokenLeavesTheOldCopyAlone) {
    int tried = 0;
    for (const test::TBrokenFixture& fixture : test::MakeBrokenFixtures()) {
        if (fixture.expected != test::TExpected::FailsToDecode) continue;
        SCOPED_TRACE(fixture.name);
        ++tried;
        TempDir dir;
        WriteFileBytes(dir.File("photo.jpg"), fixture.bytes);
        WriteFileBytes(dir.File("photo_kzm.jpg"), {'o', 'l', 'd'});
        EXPECT_EQ(Resize(dir.File("photo.jpg"), TCopyWriting::WhileReading).outcome, TResizeOutcome::Unreadable);
        EXPECT_EQ(ReadFileBytes(dir.File("photo_kzm.jpg")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(test::FilesIn(dir.Path()), (std::vector<std::string>{"photo.jpg", "photo_kzm.jpg"}));
    }
    EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace kzm
