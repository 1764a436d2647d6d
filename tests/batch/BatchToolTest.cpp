#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace kzm {
namespace {

namespace fs = std::filesystem;

std::string Batch(const std::string& arguments, int* status) {
    return test::RunShellOutput(std::string(KZM_BATCH_TOOL) + " " + arguments + " 2>&1", status);
}

TEST(BatchTool, ReportsEveryPhotographAndFailsOnlyOnFailures) {
    test::TempDir dir;
    test::WriteTestJpeg(dir.File("tall.jpg"), 300, 600);
    test::WriteTestJpeg(dir.File("short.jpg"), 300, 200);
    test::WriteFileBytes(dir.File("broken.jpg"), {'x'});
    int status = -1;
    const std::string out =
        Batch(test::Quoted(dir.File("tall.jpg")) + " " + test::Quoted(dir.File("short.jpg")) + " " +
                  test::Quoted(dir.File("broken.jpg")) + " " + test::Quoted(dir.File("missing.jpg")),
              &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(dir.File("tall.jpg") + ": written " + dir.File("tall_kzm.jpg")), std::string::npos) << out;
    EXPECT_NE(out.find(dir.File("short.jpg") + ": passed over (not taller than 400 pixels)"), std::string::npos) << out;
    EXPECT_NE(out.find(dir.File("broken.jpg") + ": passed over (not a photograph)"), std::string::npos) << out;
    EXPECT_NE(out.find(dir.File("missing.jpg") + ": passed over (cannot be read)"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir.File("tall_kzm.jpg")));
    EXPECT_LT(out.find("tall.jpg"), out.find("short.jpg"));

    // A failure is reported with its message and the rest still runs.
    ::chmod(dir.File("tall_kzm.jpg").c_str(), 0444);
    test::WriteTestJpeg(dir.File("other.jpg"), 100, 500);
    const std::string failed = Batch(test::Quoted(dir.File("tall.jpg")) + " " + test::Quoted(dir.File("other.jpg")), &status);
    EXPECT_EQ(status, 1) << failed;
    EXPECT_NE(failed.find(": failed: Cannot create file " + dir.File("tall_kzm.jpg")), std::string::npos) << failed;
    EXPECT_TRUE(fs::exists(dir.File("other_kzm.jpg")));
}

TEST(BatchTool, RelativePathsAreMadeAbsolute) {
    test::TempDir dir;
    test::WriteTestJpeg(dir.File("tall.jpg"), 300, 600);
    int status = -1;
    const std::string out =
        test::RunShellOutput("cd '" + dir.Path().string() + "' && " + KZM_BATCH_TOOL + " tall.jpg", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(fs::exists(dir.File("tall_kzm.jpg"))) << out;
}

TEST(BatchTool, AFolderStandsForItsJpegFilesInNaturalOrder) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "album" / "inner");
    fs::create_directories(dir.Path() / "empty");
    test::WriteTestJpeg(dir.File("album/IMG_10.jpg"), 300, 600);
    test::WriteTestJpeg(dir.File("album/IMG_2.JPG"), 300, 600);
    test::WriteTestJpeg(dir.File("album/inner/IMG_1.jpg"), 300, 600);
    test::WriteFileBytes(dir.File("album/notes.txt"), {'h', 'i'});
    int status = -1;
    const std::string out = test::RunShellOutput(
        "cd '" + dir.Path().string() + "' && " + KZM_BATCH_TOOL + " -j 2 album/ empty 2> errors.txt", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, dir.File("album/IMG_2.JPG") + ": written " + dir.File("album/IMG_2_kzm.jpg") + "\n" +
                       dir.File("album/IMG_10.jpg") + ": written " + dir.File("album/IMG_10_kzm.jpg") + "\n");
    EXPECT_FALSE(fs::exists(dir.File("album/inner/IMG_1_kzm.jpg")));  // not recursing
    const auto errors = test::ReadFileBytes(dir.File("errors.txt"));
    EXPECT_EQ(std::string(errors.begin(), errors.end()), "kzmresize-batch: empty: no photographs in this folder\n");

    // The same folder again: the copies the first run wrote are not photographs of it.
    const std::string again = test::RunShellOutput("cd '" + dir.Path().string() + "' && " + KZM_BATCH_TOOL + " album", &status);
    EXPECT_EQ(status, 0) << again;
    EXPECT_EQ(again, out);
}

// Two photographs of one name up to its first '.' share a copy, and the later one's replaces the
// earlier one's: its line names the photograph whose copy it replaced, with any number of jobs
// and however the folder is spelt. A copy not made (a photograph passed over or failed) is not
// replaced, and a copy from an earlier run is not named.
TEST(BatchTool, ALineSaysWhichPhotographsCopyItReplaced) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "album");
    const std::string album = dir.File("album");
    test::WriteTestJpeg(album + "/IMG_1234.HEIC", 300, 600);  // read by its content, which is JPEG
    test::WriteTestJpeg(album + "/IMG_1234.JPG", 600, 900);
    test::WriteTestJpeg(album + "/beach.jpeg", 300, 200);  // not taller: no copy
    test::WriteTestJpeg(album + "/beach.jpg", 300, 600);
    test::WriteFileBytes(album + "/old_kzm.jpg", {'o', 'l', 'd'});
    test::WriteTestJpeg(album + "/old.jpg", 300, 600);
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        int status = -1;
        const std::string out = Batch(std::string("-j ") + jobs + " " + test::Quoted(album), &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, album + "/beach.jpeg: passed over (not taller than 400 pixels)\n" +  //
                           album + "/beach.jpg: written " + album + "/beach_kzm.jpg\n" +    //
                           album + "/IMG_1234.HEIC: written " + album + "/IMG_1234_kzm.jpg\n" +
                           album + "/IMG_1234.JPG: written " + album +
                           "/IMG_1234_kzm.jpg (replaces the copy of IMG_1234.HEIC)\n" +  //
                           album + "/old.jpg: written " + album + "/old_kzm.jpg\n");
    }
    // The same photograph named twice, the second time through "..": its own copy, replaced.
    int status = -1;
    const std::string twice = Batch(test::Quoted(album + "/beach.jpg") + " " + test::Quoted(album + "/../album/beach.jpg"), &status);
    EXPECT_EQ(twice, album + "/beach.jpg: written " + album + "/beach_kzm.jpg\n" + album +
                         "/../album/beach.jpg: written " + album +
                         "/../album/beach_kzm.jpg (replaces the copy of beach.jpg)\n");
}

TEST(BatchTool, UsageErrorsAndHelp) {
    int status = -1;
    Batch("", &status);
    EXPECT_EQ(status, 2);
    Batch("--no-such-option x.jpg", &status);
    EXPECT_EQ(status, 2);
    const std::string help = Batch("--help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("Usage: kzmresize-batch"), std::string::npos);
}

TEST(BatchTool, VersionIsTheProjectVersion) {
    int status = -1;
    EXPECT_EQ(Batch("--version", &status), std::string("kzmresize-batch ") + KZM_VERSION + "\n");
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kzm
