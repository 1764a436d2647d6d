// The file system around a job: full disks, outputs that cannot be created, photographs that
// change between being listed and being resized, and memory that runs out.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "processing/JpegImage.h"
#include "processing/JpegLibrary.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "robustness/OriginalWatch.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// An output that cannot be created: "Cannot create file %s" before any work, and whatever held
// the name is left exactly as it was.
TEST(UncreatableOutput, DirectoryOfThatName) {
    TempDir dir;
    const std::string photo = dir.File("beach.jpg");
    const std::string output = dir.File("beach_kzm.jpg");
    WriteTestJpeg(photo, 64, 480);
    fs::create_directory(output);
    WriteFileBytes(output + "/inside.txt", {'k', 'e', 'e', 'p'});
    const TOriginalWatch original(photo);

    try {
        ResizePhotograph(photo, 400);
        ADD_FAILURE() << "writing over a directory passed as success";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), "Cannot create file " + output);
    }
    EXPECT_TRUE(fs::is_directory(output));
    EXPECT_EQ(FilesIn(output), std::vector<std::string>{"inside.txt"});
    EXPECT_TRUE(original.Untouched());
}

TEST(UncreatableOutput, ReadOnlyFileOfThatName) {
    TempDir dir;
    const std::string photo = dir.File("beach.jpg");
    const std::string output = dir.File("beach_kzm.jpg");
    WriteTestJpeg(photo, 64, 480);
    WriteFileBytes(output, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    const TOriginalWatch original(photo);
    const TOriginalWatch readOnly(output);

    try {
        ResizePhotograph(photo, 400);
        FAIL() << "writing over a read-only file passed as success";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), "Cannot create file " + output);
    }
    EXPECT_TRUE(readOnly.Untouched());
    EXPECT_TRUE(original.Untouched());
}

// A folder without write permission: "Cannot create file", for root too (as for a file without
// write permission bits), and nothing is made in it. As root the batch tool is also run as the
// unprivileged user "nobody", whom the kernel itself refuses.
TEST(UncreatableOutput, FolderWithoutWritePermission) {
    TempDir dir;
    const fs::path folder = dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string photo = (folder / "beach.jpg").string();
    const std::string output = (folder / "beach_kzm.jpg").string();
    WriteTestJpeg(photo, 64, 480);
    ASSERT_EQ(::chmod(photo.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const TOriginalWatch original(photo);

    try {
        ResizePhotograph(photo, 400);
        ADD_FAILURE() << "writing into a locked folder passed as success";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), "Cannot create file " + output);
    }
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (::geteuid() == 0 && RunShell(as_nobody + Quoted(KZM_BATCH_TOOL) + " --help >/dev/null 2>&1") == 0) {
        int status = 0;
        const std::string printed = RunShellOutput(as_nobody + Quoted(KZM_BATCH_TOOL) + " " + Quoted(photo) + " 2>&1", &status);
        EXPECT_EQ(status, 1) << printed;
        EXPECT_NE(printed.find("Cannot create file " + output), std::string::npos) << printed;
    }
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"beach.jpg"});
    EXPECT_TRUE(original.Untouched());
}

// The list is made first (Find), the photographs are resized later: in between, each can be
// removed, cut short or replaced. The job then passes it over, or resizes it as it now is.
TEST(PhotographChangedAfterListing, PassedOverOrResizedAsItNowIs) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        TResizeOutcome expected;
        int expectedWidth;  // of the copy, when one is written
    };
    const Case cases[] = {
        {"removed", [](const std::string& path) { fs::remove(path); }, TResizeOutcome::Unreadable, 0},
        {"emptied", [](const std::string& path) { fs::resize_file(path, 0); }, TResizeOutcome::Unreadable, 0},
        {"cut to its first 100 bytes", [](const std::string& path) { fs::resize_file(path, 100); },
         TResizeOutcome::Unreadable, 0},
        {"cut in half", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); },
         TResizeOutcome::Written, 67},
        {"replaced by text", [](const std::string& path) { WriteFileBytes(path, {'h', 'i', '\n'}); },
         TResizeOutcome::Unreadable, 0},
        {"replaced by a smaller photograph", [](const std::string& path) { WriteTestJpeg(path, 60, 300); },
         TResizeOutcome::NotTaller, 0},
        {"replaced by a larger photograph", [](const std::string& path) { WriteTestJpeg(path, 900, 600); },
         TResizeOutcome::Written, 600},
        {"replaced by a folder",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         },
         TResizeOutcome::Unreadable, 0},
        // A named pipe with no writer would block a plain open for ever.
        {"replaced by a named pipe",
         [](const std::string& path) {
             fs::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
         },
         TResizeOutcome::Unreadable, 0},
        {"replaced by a link to an endless device",
         [](const std::string& path) {
             fs::remove(path);
             ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
         },
         TResizeOutcome::Unreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string photo = dir.File("beach.jpg");
        WriteTestJpeg(photo, 80, 480);
        const std::string listed = photo;  // what Find put in the list
        c.change(listed);
        const TResizeResult result = ResizePhotograph(listed, 400);
        EXPECT_EQ(result.outcome, c.expected);
        const std::string output = dir.File("beach_kzm.jpg");
        if (c.expected == TResizeOutcome::Written) {
            TJPEGImage copy;
            copy.ReadFromFile(output);
            EXPECT_EQ(copy.PixelHeight(), 400);
            EXPECT_EQ(copy.PixelWidth(), c.expectedWidth);
        } else {
            EXPECT_FALSE(Exists(output));
        }
    }
}

// A file far larger than any photograph (here a sparse one of a little over 1 GiB that begins
// like a JPEG file) is refused before it is read into memory.
TEST(HugeFile, RefusedBeforeItIsRead) {
    TempDir dir;
    const std::string photo = dir.File("video.jpg");
    WriteTestJpeg(photo, 64, 480);
    fs::resize_file(photo, kMaxCompressedBytes + 1);
    TJPEGImage jpeg;
    try {
        jpeg.ReadFromFile(photo);
        FAIL() << "a file of more than 1 GiB was read";
    } catch (const EStreamError& error) {
        EXPECT_EQ(error.Message(), EStreamError::OutOfMemory().Message());
    }
    const TResizeResult result = ResizePhotograph(photo, 400);
    EXPECT_EQ(result.outcome, TResizeOutcome::Unreadable);
    EXPECT_EQ(result.reasonText, "too large: a file larger than 1 GiB");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"video.jpg"});
}

// Memory that runs out while a photograph is read passes it over; it never aborts the run. The
// batch tool gets an address-space limit far below what a 64-megapixel picture would take whole
// (about 190 MB of pixels). A progressive file needs libjpeg's coefficients for the whole picture
// (as much again), so it cannot be read and is passed over; a baseline one is resampled while it
// is decoded and never held whole, so it is resized (as it is: its data ends after 8 x 8 pixels).
TEST(OutOfMemory, WhileReadingPassesThePhotographOver) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; no limit can be set under it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; no limit can be set under it";
#endif
#endif
    TempDir dir;
    const std::string baseline = dir.File("baseline.jpg");
    const std::string progressive = dir.File("progressive.jpg");
    WriteFileBytes(baseline, WithClaimedSize(EncodeJpeg(MakeTestPicture(8, 8), 90), 8000, 8000));
    WriteFileBytes(progressive,
                   WithClaimedSize(EncodeWithLibjpeg({.width = 8, .height = 8, .progressive = true}), 8000, 8000));
    int status = 0;
    const std::string printed = RunShellOutput("ulimit -v 120000 && " + Quoted(KZM_BATCH_TOOL) + " " +
                                                   Quoted(baseline) + " " + Quoted(progressive) + " 2>&1",
                                               &status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find(baseline + ": written"), std::string::npos) << printed;
    EXPECT_NE(printed.find(progressive + ": passed over (out of memory)"), std::string::npos) << printed;
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"baseline.jpg", "baseline_kzm.jpg", "progressive.jpg"}));
}

}  // namespace
}  // namespace kzm::test
