/*
 * Runs ResizePhotograph on real files in temporary folders and checks both the result it returns
 * and what is left on disk. A photograph that is too low or cannot be read comes back as an
 * outcome with a reason, while a copy that cannot be saved raises an exception. The tests also
 * cover how the copy is named, that a second run gives the same copy and leaves the original
 * untouched, and how MakeDirectoryPath builds the folders a path needs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/CopyName.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

namespace fs = std::filesystem;
using test::FilesIn;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteTestJpeg;

TBitmap Load(const std::string& path) {
    TBitmap picture;
    // LoadJpegFile takes folder and file name separately. A failed load is recorded but does not
    // stop the test, since a fatal assertion cannot be used in a function that returns a value;
    // the size checks in the caller then fail too.
    EXPECT_TRUE(LoadJpegFile(picture, ExtractFilePath(path), ExtractFileName(path))) << path;
    return picture;
}

TEST(ResizeJob, OnlyPhotographsTallerThanTheTargetAreReduced) {
    TempDir dir;
    // The boundary is strict: a height of 400 is passed over and 401 is reduced. For the needle, 1
    // * 400 / 900 rounds to 0, but the width is held at 1 so that the copy still has pixels.
    const struct {
        const char* name;
        int width, height;
        TResizeOutcome outcome;
        int reducedWidth;
    } cases[] = {{"exact.jpg", 500, 400, TResizeOutcome::NotTaller, 0},
                 {"small.jpg", 40, 30, TResizeOutcome::NotTaller, 0},
                 {"one-more.jpg", 401, 401, TResizeOutcome::Written, 400},
                 {"landscape.jpg", 1600, 1200, TResizeOutcome::Written, 533},
                 {"needle.jpg", 1, 900, TResizeOutcome::Written, 1}};
    for (const auto& c : cases) {
        WriteTestJpeg(dir.File(c.name), c.width, c.height);
        const TResizeResult result = ResizePhotograph(dir.File(c.name), 400);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        const std::string output = dir.File(OutputFileName(c.name));
        EXPECT_EQ(result.reason, c.outcome == TResizeOutcome::Written ? TPassOverReason::None : TPassOverReason::NotTaller);
        if (c.outcome == TResizeOutcome::Written) {
            EXPECT_EQ(result.outputPath, output);
            const TBitmap reduced = Load(output);
            EXPECT_EQ(reduced.Width(), c.reducedWidth) << c.name;
            EXPECT_EQ(reduced.Height(), 400) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(output)) << c.name;
        }
    }
}

TEST(ResizeJob, OutputNamesComeFromTheFileNameUpToItsFirstDot) {
    TempDir dir;
    // The dot in the folder name shows that the search for the first dot covers the file name
    // alone; over the whole path it would stop at "My".
    fs::create_directory(dir.Path() / "My.Photos");
    const struct {
        std::string photograph, copy;
    } cases[] = {{"beach.jpg", "beach_kzm.jpg"},
                 {"IMG_12.JPEG", "IMG_12_kzm.jpg"},
                 {"party.old.jpg", "party_kzm.jpg"},
                 {"My.Photos/beach.jpe", "My.Photos/beach_kzm.jpg"},
                 {"noextension", "noextension_kzm.jpg"}};
    for (const auto& c : cases) {
        // One of the names has no extension at all, yet it is reduced like the others, so a
        // photograph is not refused for its name.
        WriteTestJpeg(dir.File(c.photograph), 60, 420);
        EXPECT_EQ(ResizePhotograph(dir.File(c.photograph), 400).outputPath, dir.File(c.copy));
        EXPECT_TRUE(fs::exists(dir.File(c.copy))) << c.copy;
    }
}

TEST(ResizeJob, PhotographsSharingANameBeforeTheDotShareOneCopy) {
    TempDir dir;
    WriteTestJpeg(dir.File("beach.jpg"), 600, 800);
    WriteTestJpeg(dir.File("beach.jpeg"), 900, 800);
    ResizePhotograph(dir.File("beach.jpg"), 400);
    ResizePhotograph(dir.File("beach.jpeg"), 400);
    // The width tells which photograph made the copy: 600 x 800 reduces to 300 wide and 900 x 800
    // to 450.
    EXPECT_EQ(Load(dir.File("beach_kzm.jpg")).Width(), 450) << "the later write replaces the earlier";
}

// Every photograph passed over carries why, in words the batch tool prints; none leaves a file or
// raises.
TEST(ResizeJob, APhotographPassedOverSaysWhy) {
    TempDir dir;
    test::WriteFileBytes(dir.File("text.jpg"), {'h', 'e', 'l', 'l', 'o'});
    test::WriteFileBytes(dir.File("empty.jpg"), {});
    // At 500 pixels high this picture would be reduced if it were whole, so the cut alone is what
    // makes it fail.
    auto cut = test::EncodeJpeg(test::MakeTestPicture(50, 500));
    cut.resize(100);  // the header itself is cut short
    test::WriteFileBytes(dir.File("cut.jpg"), cut);
    // A header of a few bytes that claims 49157 x 27397 pixels.
    test::WriteFileBytes(dir.File("giant.jpg"), test::WithClaimedSize(test::EncodeJpeg(test::MakeTestPicture(8, 8)), 49157, 27397));
    fs::create_directory(dir.Path() / "folder.jpg");
    WriteTestJpeg(dir.File("short.jpg"), 640, 400);
    // The listing is taken once all inputs exist, so comparing it again at the end shows that no
    // case left a copy or a partial file behind.
    const auto before = FilesIn(dir.Path());
    const std::string base = dir.Path().string() + "/";
    // The path that is base alone ends in a slash and so names a folder with no file name; like
    // the empty path, it must count as a file that cannot be opened.
    const struct {
        std::string path;
        TPassOverReason reason;
        std::string text;
    } cases[] = {
        {base + "short.jpg", TPassOverReason::NotTaller, "not taller than 400 pixels"},
        {base + "missing.jpg", TPassOverReason::CannotOpen, "cannot be read"},
        {base + "folder.jpg", TPassOverReason::CannotOpen, "cannot be read"},
        {base, TPassOverReason::CannotOpen, "cannot be read"},
        {std::string(), TPassOverReason::CannotOpen, "cannot be read"},
        {base + "text.jpg", TPassOverReason::NotAPhotograph, "not a photograph"},
        {base + "empty.jpg", TPassOverReason::NotAPhotograph, "not a photograph"},
        {base + "cut.jpg", TPassOverReason::Damaged, "damaged: JPEG datastream contains no image"},
        {base + "giant.jpg", TPassOverReason::TooLarge, "too large: more than 300 million pixels"},
    };
    for (const auto& c : cases) {
        // Declared outside the macro so that the checks below can still run, on a default result,
        // if the call raises.
        TResizeResult result;
        EXPECT_NO_THROW(result = ResizePhotograph(c.path, 400)) << c.path;
        // Every reason other than NotTaller shares the outcome Unreadable; the reason and its text
        // tell those cases apart.
        EXPECT_EQ(result.outcome, c.reason == TPassOverReason::NotTaller ? TResizeOutcome::NotTaller
                                                                           : TResizeOutcome::Unreadable)
            << c.path;
        EXPECT_EQ(result.reason, c.reason) << c.path;
        EXPECT_EQ(result.reasonText, c.text) << c.path;
    }
    EXPECT_EQ(FilesIn(dir.Path()), before);
}

TEST(ResizeJob, ReadOnlyOutputFailsAndIsLeftAlone) {
    TempDir dir;
    WriteTestJpeg(dir.File("beach.jpg"), 300, 600);
    const std::string output = dir.File("beach_kzm.jpg");
    // Known old contents make it visible if the file is emptied or partly written before the error
    // is raised.
    test::WriteFileBytes(output, {'o', 'l', 'd'});
    ::chmod(output.c_str(), 0444);
    try {
        ResizePhotograph(dir.File("beach.jpg"), 400);
        FAIL() << "no error for a read-only output";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), "Cannot create file " + output);
    }
    EXPECT_EQ(ReadFileBytes(output), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(ResizeJob, PathWithoutAFolderIsReadHereButCannotBeSaved) {
    TempDir dir;
    WriteTestJpeg(dir.File("beach.jpg"), 300, 600);
    WriteTestJpeg(dir.File("small.jpg"), 30, 60);
    // The current folder belongs to the whole process, so it is remembered here and put back
    // before the temporary folder goes away.
    const std::string previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir.Path().string()));
    try {
        ResizePhotograph("beach.jpg", 400);
        // ADD_FAILURE lets the test go on, where FAIL would return at once and leave later tests
        // running in this folder.
        ADD_FAILURE() << "saved without a folder";
    } catch (const EInOutError& error) {
        // A bare file name has an empty folder part, and MakeDirectoryPath raises EInOutError for
        // an empty path.
        EXPECT_EQ(error.Message(), "Unable to create directory");
    }
    // This photograph is 60 pixels high and needs no copy, so the missing folder never matters and
    // the bare name can be read.
    EXPECT_EQ(ResizePhotograph("small.jpg", 400).outcome, TResizeOutcome::NotTaller);
    SetCurrentDir(previous);
    EXPECT_FALSE(fs::exists(dir.File("beach_kzm.jpg")));
}

TEST(ResizeJob, RunningAgainRewritesTheSameCopyAndSkipsTheCopyItself) {
    TempDir dir;
    WriteTestJpeg(dir.File("beach.jpg"), 700, 900);
    const std::string original = dir.File("beach.jpg");
    // The original's bytes and its modification time are both recorded, as rewriting it with the
    // same contents would show up in the time alone.
    const auto originalBytes = ReadFileBytes(original);
    struct stat before {};
    ::stat(original.c_str(), &before);

    ResizePhotograph(original, 400);
    const auto first = ReadFileBytes(dir.File("beach_kzm.jpg"));
    // The copy is replaced by a single byte, so the comparison after the second run cannot pass on
    // a file left from the first.
    test::WriteFileBytes(dir.File("beach_kzm.jpg"), {0});
    ResizePhotograph(original, 400);
    EXPECT_EQ(ReadFileBytes(dir.File("beach_kzm.jpg")), first);
    // The copy is exactly 400 high and so not taller than the target, which is what keeps repeated
    // runs from making copies of copies.
    EXPECT_EQ(ResizePhotograph(dir.File("beach_kzm.jpg"), 400).outcome, TResizeOutcome::NotTaller);
    EXPECT_FALSE(fs::exists(dir.File("beach_kzm_kzm.jpg")));

    struct stat after {};
    ::stat(original.c_str(), &after);
    EXPECT_EQ(ReadFileBytes(original), originalBytes) << "the original is never changed";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(ResizeJob, GrayPhotographsGiveColourCopies) {
    TempDir dir;
    std::string header = "P5\n300 500\n255\n";
    // A binary PGM is a short text header followed by one byte for each pixel, row by row, here
    // 300 * 500 of them.
    std::vector<uint8_t> pgm(header.begin(), header.end());
    for (int i = 0; i < 300 * 500; ++i) pgm.push_back(static_cast<uint8_t>(i * 7 % 256));
    test::WriteFileBytes(dir.File("g.pgm"), pgm);
    // The gray JPEG is made by the cjpeg command, which has to be installed where the tests run.
    ASSERT_EQ(test::RunShell("cjpeg -grayscale -outfile " + dir.File("gray.jpg") + " " + dir.File("g.pgm")), 0);
    ASSERT_EQ(ResizePhotograph(dir.File("gray.jpg"), 400).outcome, TResizeOutcome::Written);
    TJPEGImage copy;
    copy.ReadFromFile(dir.File("gray_kzm.jpg"));
    EXPECT_FALSE(copy.Compressed()->IsGray);
    // The width is 300 * 400 / 500 = 240.
    EXPECT_EQ(copy.PixelWidth(), 240);
    EXPECT_EQ(copy.PixelHeight(), 400);
}

TEST(MakeDirectoryPath, MakesEveryMissingLevel) {
    TempDir dir;
    // An empty path raises an error, whereas a folder that cannot be made gives false, so callers
    // have two kinds of failure to handle. Folders that already exist, the root among them, count
    // as success.
    EXPECT_THROW(MakeDirectoryPath(""), EInOutError);
    EXPECT_TRUE(MakeDirectoryPath("/"));
    EXPECT_TRUE(MakeDirectoryPath(dir.Path().string() + "/"));
    EXPECT_TRUE(MakeDirectoryPath(dir.File("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    test::WriteFileBytes(dir.File("file"), {1});
    // A plain file stands where a folder is needed, so the level below it cannot be made.
    EXPECT_FALSE(MakeDirectoryPath(dir.File("file/sub/")));
}

}  // namespace
}  // namespace kzm
