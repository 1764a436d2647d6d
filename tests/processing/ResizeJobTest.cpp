#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"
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
    EXPECT_TRUE(LoadJpegFile(picture, ExtractFilePath(path), ExtractFileName(path))) << path;
    return picture;
}

TEST(ResizeJob, OnlyPhotographsTallerThanTheTargetAreReduced) {
    TempDir dir;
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
    fs::create_directory(dir.Path() / "My.Photos");
    const struct {
        std::string photograph, copy;
    } cases[] = {{"beach.jpg", "beach_kzm.jpg"},
                 {"IMG_12.JPEG", "IMG_12_kzm.jpg"},
                 {"party.old.jpg", "party_kzm.jpg"},
                 {"My.Photos/beach.jpe", "My.Photos/beach_kzm.jpg"},
                 {"noextension", "noextension_kzm.jpg"}};
    for (const auto& c : cases) {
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
    EXPECT_EQ(Load(dir.File("beach_kzm.jpg")).Width(), 450) << "the later write replaces the earlier";
}

TEST(ResizeJob, UnreadablePhotographsArePassedOverSilently) {
    TempDir dir;
    test::WriteFileBytes(dir.File("text.jpg"), {'h', 'e', 'l', 'l', 'o'});
    test::WriteFileBytes(dir.File("empty.jpg"), {});
    auto cut = test::EncodeJpeg(test::MakeTestPicture(50, 500));
    cut.resize(100);  // the header itself is cut short
    test::WriteFileBytes(dir.File("cut.jpg"), cut);
    fs::create_directory(dir.Path() / "folder.jpg");
    const auto before = FilesIn(dir.Path());
    const std::string base = dir.Path().string() + "/";
    for (const std::string& path : {base + "missing.jpg", base + "text.jpg", base + "empty.jpg", base + "cut.jpg",
                                   base + "folder.jpg", base, std::string()}) {
        TResizeResult result;
        EXPECT_NO_THROW(result = ResizePhotograph(path, 400)) << path;
        EXPECT_EQ(result.outcome, TResizeOutcome::Unreadable) << path;
    }
    EXPECT_EQ(FilesIn(dir.Path()), before);
}

TEST(ResizeJob, ReadOnlyOutputFailsAndIsLeftAlone) {
    TempDir dir;
    WriteTestJpeg(dir.File("beach.jpg"), 300, 600);
    const std::string output = dir.File("beach_kzm.jpg");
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
    const std::string previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir.Path().string()));
    try {
        ResizePhotograph("beach.jpg", 400);
        ADD_FAILURE() << "saved without a folder";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Message(), "Unable to create directory");
    }
    EXPECT_EQ(ResizePhotograph("small.jpg", 400).outcome, TResizeOutcome::NotTaller);
    SetCurrentDir(previous);
    EXPECT_FALSE(fs::exists(dir.File("beach_kzm.jpg")));
}

TEST(ResizeJob, RunningAgainRewritesTheSameCopyAndSkipsTheCopyItself) {
    TempDir dir;
    WriteTestJpeg(dir.File("beach.jpg"), 700, 900);
    const std::string original = dir.File("beach.jpg");
    const auto originalBytes = ReadFileBytes(original);
    struct stat before {};
    ::stat(original.c_str(), &before);

    ResizePhotograph(original, 400);
    const auto first = ReadFileBytes(dir.File("beach_kzm.jpg"));
    test::WriteFileBytes(dir.File("beach_kzm.jpg"), {0});
    ResizePhotograph(original, 400);
    EXPECT_EQ(ReadFileBytes(dir.File("beach_kzm.jpg")), first);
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
    std::vector<uint8_t> pgm(header.begin(), header.end());
    for (int i = 0; i < 300 * 500; ++i) pgm.push_back(static_cast<uint8_t>(i * 7 % 256));
    test::WriteFileBytes(dir.File("g.pgm"), pgm);
    ASSERT_EQ(test::RunShell("cjpeg -grayscale -outfile " + dir.File("gray.jpg") + " " + dir.File("g.pgm")), 0);
    ASSERT_EQ(ResizePhotograph(dir.File("gray.jpg"), 400).outcome, TResizeOutcome::Written);
    TJPEGImage copy;
    copy.ReadFromFile(dir.File("gray_kzm.jpg"));
    EXPECT_FALSE(copy.Compressed()->IsGray);
    EXPECT_EQ(copy.PixelWidth(), 240);
    EXPECT_EQ(copy.PixelHeight(), 400);
}

TEST(MakeDirectoryPath, MakesEveryMissingLevel) {
    TempDir dir;
    EXPECT_THROW(MakeDirectoryPath(""), EInOutError);
    EXPECT_TRUE(MakeDirectoryPath("/"));
    EXPECT_TRUE(MakeDirectoryPath(dir.Path().string() + "/"));
    EXPECT_TRUE(MakeDirectoryPath(dir.File("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    test::WriteFileBytes(dir.File("file"), {1});
    EXPECT_FALSE(MakeDirectoryPath(dir.File("file/sub/")));
}

}  // namespace
}  // namespace kzm
