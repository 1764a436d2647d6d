#include "processing/PhotographReadAhead.h"

#include <sys/stat.h>

#include <algorithm>

#include "processing/BatchPlan.h"

namespace kzm {

TPhotographReadAhead::TPhotographReadAhead(std::vector<std::string> paths, int targetHeight, unsigned readers,
                                           std::function<void()> onRead)
    : paths_(std::move(paths)),
      targetHeight_(targetHeight),
      linesAhead_(kLinesAheadPerReader * std::max(1u, readers)),
      onRead_(std::move(onRead)),
      lines_(paths_.size()) {
    const auto awaited = PlanCopiesToAwait(paths_);
    for (size_t line = 0; line < lines_.size(); ++line) lines_[line].awaitedCopy = awaited[line];
    const size_t count = std::min<size_t>(std::max(1u, readers), paths_.size());
    readers_.reserve(count);
    try {
        for (size_t i = 0; i < count; ++i) readers_.emplace_back([this] { ReadLines(); });
    } catch (...) {
        StopReaders();  // those already started; no destructor runs for a constructor that throws
        throw;
    }
}

TPhotographReadAhead::~TPhotographReadAhead() { StopReaders(); }

void TPhotographReadAhead::StopReaders() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    readers_.clear();  // joins each reader once it has finished the photograph in hand
}

TPhotographReadAhead::TFileState TPhotographReadAhead::StateOf(const std::string& path) {
    TFileState state;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return state;
    state.exists = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modifiedSeconds = info.st_mtim.tv_sec;
    state.modifiedNanoseconds = info.st_mtim.tv_nsec;
    state.changedSeconds = info.st_ctim.tv_sec;
    state.changedNanoseconds = info.st_ctim.tv_nsec;
    state.mode = info.st_mode;
    return state;
}

std::optional<size_t> TPhotographReadAhead::NextToRead() const {
    const size_t end = std::min(lines_.size(), taken_ + linesAhead_);
    for (size_t line = taken_; line < end; ++line) {
        const TLine& candidate = lines_[line];
        if (candidate.stage != TLine::TStage::Waiting) continue;
        if (candidate.awaitedCopy && *candidate.awaitedCopy >= saved_) continue;
        return line;
    }
    return std::nullopt;
}

void TPhotographReadAhead::ReadLines() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<size_t> line;
        changed_.wait(lock, [&] { return stopping_ || (line = NextToRead()).has_value(); });
        if (stopping_) return;
        lines_[*line].stage = TLine::TStage::Reading;
        lock.unlock();

        // The state is taken before the photograph is opened: a change at any moment after it
        // shows when the line is taken.
        const std::string& path = paths_[*line];
        const TFileState state = StateOf(path);
        TReducedPhotograph photograph;
        std::exception_ptr error;
        try {
            photograph = ReducePhotograph(path, targetHeight_);
            // Encoding too is work the window's thread need not do.
            EncodeAhead(photograph);
        } catch (...) {
            error = std::current_exception();
        }

        lock.lock();
        TLine& read = lines_[*line];
        read.readState = state;
        read.photograph = std::move(photograph);
        read.error = error;
        read.stage = TLine::TStage::Read;
        lock.unlock();
        changed_.notify_all();
        if (onRead_) onRead_();
        lock.lock();
    }
}

std::optional<TReducedPhotograph> TPhotographReadAhead::TakeNext() {
    size_t line;
    TLine taken;
    {
        std::lock_guard lock(mutex_);
        line = taken_;
        if (line >= lines_.size() || lines_[line].stage != TLine::TStage::Read) return std::nullopt;
        taken = std::move(lines_[line]);
        lines_[line] = TLine{};
        taken_ = line + 1;
    }
    // The readers may now start one line further on.
    changed_.notify_all();

    if (StateOf(paths_[line]) != taken.readState) return ReducePhotograph(paths_[line], targetHeight_);
    if (taken.error) std::rethrow_exception(taken.error);
    return std::move(taken.photograph);
}

TReducedPhotograph TPhotographReadAhead::WaitAndTakeNext() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return lines_.at(taken_).stage == TLine::TStage::Read; });
    }
    return *TakeNext();
}

void TPhotographReadAhead::SavedTaken() {
    {
        std::lock_guard lock(mutex_);
        saved_ = taken_;
    }
    changed_.notify_all();
}

}  // namespace kzm
