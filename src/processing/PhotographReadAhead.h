#pragma once
// Reads the photographs of a batch ahead, on worker threads, for a caller that saves their copies
// one after another in list order.
//
// Reading and reducing a photograph is nearly all of a job's time, and ReducePhotograph touches no
// file but the photograph; saving the copy (SaveReducedCopy) is quick. So the readers work through
// the list ahead of the caller, a few lines at most, and the caller takes line 0, 1, 2, ... in
// turn, saves each copy and says so. What the caller then does for each line is exactly what one
// thread doing whole jobs one after another would do, with the reading done earlier:
// - a line whose photograph is the copy an earlier line writes is read only after that copy is
//   saved (PlanCopiesToAwait);
// - a photograph that changed on disk after it was read ahead (removed, replaced, rewritten) is
//   read again when its line is taken, so each copy is made from the photograph as it is when its
//   turn comes.
// When the object goes, the readers finish the photograph in hand and everything read ahead is
// dropped; the destructor returns once they have ended.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "processing/ResizeJob.h"

namespace kzm {

class TPhotographReadAhead {
public:
    // Starts `readers` threads (at least one, at most one per line) reading paths for targetHeight.
    // onRead is called from a reader thread each time a line has been read; it must not call back
    // into this object.
    TPhotographReadAhead(std::vector<std::string> paths, int targetHeight, unsigned readers,
                         std::function<void()> onRead);
    ~TPhotographReadAhead();
    TPhotographReadAhead(const TPhotographReadAhead&) = delete;
    TPhotographReadAhead& operator=(const TPhotographReadAhead&) = delete;

    // How far the readers may run ahead of the line the caller waits for: this many lines per
    // reader. Each line read holds its reduced picture (400 rows: under a megabyte for a 3:2
    // photograph) until it is taken.
    static constexpr size_t kLinesAheadPerReader = 4;

    // The next line's photograph, read and reduced, once it is ready; nothing while it is still
    // being read. Lines come in list order, each once. Raises what reading it raised. Runs on the
    // caller's thread; reads the photograph there when it changed after it was read ahead.
    std::optional<TReducedPhotograph> TakeNext();
    // The same, waiting on this thread until the next line is read. There must be a next line.
    TReducedPhotograph WaitAndTakeNext();
    // The copy of the line taken last has been saved (or the line needs no saving): lines that
    // read that copy may now be read.
    void SavedTaken();

private:
    // What a file was when it was read: enough to tell whether it is the same file with the same
    // contents when its line is taken.
    struct TFileState {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
        unsigned mode = 0;
        bool operator==(const TFileState&) const = default;
    };
    static TFileState StateOf(const std::string& path);

    struct TLine {
        enum class TStage { Waiting, Reading, Read } stage = TStage::Waiting;
        std::optional<size_t> awaitedCopy;  // the line whose copy this one reads
        TFileState readState;
        TReducedPhotograph photograph;
        std::exception_ptr error;
    };

    void ReadLines();
    void StopReaders();
    // The first line a reader may start now, or nothing. Called with the lock held.
    std::optional<size_t> NextToRead() const;

    const std::vector<std::string> paths_;
    const int targetHeight_;
    const size_t linesAhead_;
    const std::function<void()> onRead_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TLine> lines_;
    size_t taken_ = 0;  // lines taken by the caller
    size_t saved_ = 0;  // lines whose copies are saved
    bool stopping_ = false;
    std::vector<std::jthread> readers_;  // last: they end before the rest goes
};

}  // namespace kzm
