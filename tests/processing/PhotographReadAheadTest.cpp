// Making copies ahead on reader threads for a caller that names them in list order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "processing/JpegImage.h"
#include "processing/PhotographReadAhead.h"
#include "processing/ResizeJob.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteTestJpeg;

constexpr int kTarget = 400;

// Counts the lines read, as the onRead callback is told of them.
struct ReadCounter {
    std::atomic<int> lines{0};
    std::function<void()> Callback() {
        return [this] { ++lines; };
    }
    // Waits until at least n lines have been read (or a generous time limit has passed).
    bool WaitFor(int n) {
        for (int i = 0; i < 1000 && lines < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return lines >= n;
    }
};

// The width of the copy at path, from its header.
int CopyWidth(const std::string& path) {
    TJPEGImage copy;
    copy.ReadFromFile(path);
    return copy.PixelWidth();
}

TEST(PhotographReadAhead, GivesEveryLineInListOrderAsTheJobMakesIt) {
    for (const unsigned readers : {1u, 3u}) {
        SCOPED_TRACE(readers);
        // The same photographs in two folders: one for the read-ahead, one for the job alone.
        TempDir ahead, alone;
        for (const TempDir* dir : {&ahead, &alone}) {
            WriteTestJpeg(dir->File("a.jpg"), 900, 1200);
            WriteTestJpeg(dir->File("b.jpg"), 300, 500);
            WriteTestJpeg(dir->File("small.jpg"), 300, 200);
            test::WriteFileBytes(dir->File("text.jpg"), {'n', 'o'});
        }
        const std::vector<std::string> names = {"a.jpg", "b.jpg", "small.jpg", "text.jpg", "missing.jpg", "", "a.jpg", "b.jpg"};
        std::vector<std::string> paths;
        for (const auto& name : names) paths.push_back(name.empty() ? name : ahead.File(name));
        TPhotographReadAhead readAhead(paths, kTarget, TDecodeSettings{}, readers, nullptr);
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            TReducedCopy made = readAhead.WaitAndTakeNext();
            const TResizeResult got = NameReducedCopy(made);
            const TResizeResult expected = ResizePhotograph(name.empty() ? name : alone.File(name), kTarget);
            EXPECT_EQ(got.outcome, expected.outcome);
            EXPECT_EQ(got.reasonText, expected.reasonText);
            if (expected.outcome == TResizeOutcome::Written) {
                EXPECT_EQ(got.outputPath, ahead.File(name.substr(0, name.find('.')) + "_kzm.jpg"));
                EXPECT_EQ(test::ReadFileBytes(got.outputPath), test::ReadFileBytes(expected.outputPath));
            }
            readAhead.SavedTaken();
        }
    }
}

// Memory stays bounded whatever the length of the list: the readers stop a few lines ahead of the
// caller and go on only as it takes lines.
TEST(PhotographReadAhead, ReadersRunOnlyAFewLinesAhead) {
    TempDir dir;
    WriteTestJpeg(dir.File("p.jpg"), 300, 500);
    const std::vector<std::string> paths(40, dir.File("p.jpg"));
    const int readers = 2;
    const int bound = readers * int(TPhotographReadAhead::kLinesAheadPerReader);
    ReadCounter read;
    {
        TPhotographReadAhead ahead(paths, kTarget, TDecodeSettings{}, readers, read.Callback());
        ASSERT_TRUE(read.WaitFor(bound));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(read.lines, bound);

        (void)ahead.WaitAndTakeNext();
        ahead.SavedTaken();
        ASSERT_TRUE(read.WaitFor(bound + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(read.lines, bound + 1);
    }  // dropped with lines left: the readers end, nothing more is read
    EXPECT_EQ(read.lines, bound + 1);
}

// The list names a photograph and then its copy, which an earlier Resize left 900 pixels high. Read
// ahead, the copy would still be the old one and be reduced again (into x_kzm_kzm.jpg); read after
// the first line's copy is saved, it is 400 high and passed over.
TEST(PhotographReadAhead, ALineThatReadsAnEarlierLinesCopyWaitsUntilThatCopyIsSaved) {
    TempDir dir;
    WriteTestJpeg(dir.File("x.jpg"), 300, 600);
    WriteTestJpeg(dir.File("x_kzm.jpg"), 300, 900);
    WriteTestJpeg(dir.File("y.jpg"), 300, 500);
    ReadCounter read;
    TPhotographReadAhead ahead({dir.File("x.jpg"), dir.File("x_kzm.jpg"), dir.File("y.jpg")}, kTarget, TDecodeSettings{},
                               3, read.Callback());
    TReducedCopy x = ahead.WaitAndTakeNext();
    ASSERT_TRUE(read.WaitFor(2));  // y.jpg, a line later, need not wait
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read.lines, 2) << "the copy was read before it was saved";

    ASSERT_EQ(NameReducedCopy(x).outcome, TResizeOutcome::Written);
    ahead.SavedTaken();
    EXPECT_EQ(ahead.WaitAndTakeNext().result.outcome, TResizeOutcome::NotTaller);
    ahead.SavedTaken();
    EXPECT_EQ(ahead.WaitAndTakeNext().result.outcome, TResizeOutcome::Written);
}

// What the file system holds when a line is taken decides, as if the photograph were read only
// then.
TEST(PhotographReadAhead, APhotographChangedAfterItWasReadAheadIsReadAgain) {
    const struct {
        const char* what;
        std::function<void(const std::string& photo, const TempDir& dir)> change;
        TResizeOutcome outcome;
        int reducedWidth;
    } cases[] = {
        {"removed", [](const std::string& photo, const TempDir&) { fs::remove(photo); }, TResizeOutcome::Unreadable, 0},
        {"replaced by another photograph",
         [](const std::string& photo, const TempDir& dir) {
             WriteTestJpeg(dir.File("other.jpg"), 800, 500);
             fs::rename(dir.File("other.jpg"), photo);
         },
         TResizeOutcome::Written, 640},
        {"rewritten in place", [](const std::string& photo, const TempDir&) { WriteTestJpeg(photo, 1000, 800); },
         TResizeOutcome::Written, 500},
        {"replaced by a folder",
         [](const std::string& photo, const TempDir&) {
             fs::remove(photo);
             fs::create_directory(photo);
         },
         TResizeOutcome::Unreadable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string photo = dir.File("p.jpg");
        WriteTestJpeg(photo, 300, 600);
        ReadCounter read;
        TPhotographReadAhead ahead({photo}, kTarget, TDecodeSettings{}, 1, read.Callback());
        ASSERT_TRUE(read.WaitFor(1));
        c.change(photo, dir);
        TReducedCopy taken = ahead.WaitAndTakeNext();
        const TResizeResult named = NameReducedCopy(taken);
        EXPECT_EQ(named.outcome, c.outcome);
        if (c.outcome == TResizeOutcome::Written) {
            EXPECT_EQ(CopyWidth(named.outputPath), c.reducedWidth);
        }
    }
}

}  // namespace
}  // namespace kzm
