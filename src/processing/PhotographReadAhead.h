#pragma once
// Makes the copies of a batch ahead, on worker threads, for a caller that names them one after
// another in list order.
//
// Reading, reducing and writing a photograph's copy (MakeReducedCopy) is nearly all of a job's
// time, and it leaves the copy in a file that has no name yet; giving it its name
// (NameReducedCopy) is quick. So the readers work through the list ahead of the caller, a few lines
// at most, and the caller takes line 0, 1, 2, ... in turn, names each copy and says so. What the
// caller then does for each line is exactly what one thread doing whole jobs one after another
// would do, with the reading done earlier (the copy's name is checked again as it is taken):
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

#include "platform/FileState.h"
#include "processing/JpegSettings.h"
#include "processing/ResizeJob.h"

namespace kzm {

class TPhotographReadAhead {
public:
    // Starts `readers` threads (at least one, at most one per line) making the copies of paths for
    // targetHeight, decoded with these settings. Like the batch tool's jobs, each reader writes its
    // first copy while it reads the photograph and later ones once read. onRead is called from a
    // reader thread each time a line has been read; it must not call back into this object.
    TPhotographReadAhead(std::vector<std::string> paths, int targetHeight, TDecodeSettings decoding, unsigned readers,
                         std::function<void()> onRead);
    ~TPhotographReadAhead();
    TPhotographReadAhead(const TPhotographReadAhead&) = delete;
    TPhotographReadAhead& operator=(const TPhotographReadAhead&) = delete;

    // How far the readers may run ahead of the line the caller waits for: this many lines per
    // reader. Each line read holds its copy's unnamed file open until it is taken.
    static constexpr size_t kLinesAheadPerReader = 4;

    // The next line's copy, made and not yet named, once it is ready; nothing while it is still
    // being made. Lines come in list order, each once. Raises what making it raised. Runs on the
    // caller's thread; makes the copy there again when the photograph changed after it was read.
    std::optional<TReducedCopy> TakeNext();
    // The same, waiting on this thread until the next line is made. There must be a next line.
    TReducedCopy WaitAndTakeNext();
    // The copy of the line taken last has been named (or the line has none): lines that read that
    // copy may now be read.
    void SavedTaken();

private:
    struct TLine {
        enum class TStage { Waiting, Reading, Read } stage = TStage::Waiting;
        std::optional<size_t> awaitedCopy;  // the line whose copy this one reads
        TFileState readState;  // the photograph when it was read
        TReducedCopy copy;
        std::exception_ptr error;
    };

    void ReadLines();
    void StopReaders();
    // The first line a reader may start now, or nothing. Called with the lock held.
    std::optional<size_t> NextToRead() const;

    const std::vector<std::string> paths_;
    const int targetHeight_;
    const TDecodeSettings decoding_;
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
