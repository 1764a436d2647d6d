#include "processing/PhotographReadAhead.h"

#include <algorithm>

#include "processing/BatchPlan.h"

namespace kzm {

TPhotographReadAhead::TPhotographReadAhead(std::vector<std::string> paths, int targetHeight, TDecodeSettings decoding,
                                           unsigned readers, std::function<void()> onRead)
    : paths_(std::move(paths)),
      targetHeight_(targetHeight),
      decoding_(decoding),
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
    // Writing a copy while its photograph is read saves fresh memory, which only the first copy of a
    // thread needs: later ones find the memory of the one before at hand.
    bool madeACopy = false;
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
        const TFileState state = FileStateOf(path);
        TReducedCopy copy;
        std::exception_ptr error;
        try {
            const TResizeSettings settings{decoding_,
                                           madeACopy ? TCopyWriting::AfterReading : TCopyWriting::WhileReading};
            copy = MakeReducedCopy(path, targetHeight_, settings);
            madeACopy = madeACopy || copy.result.outcome == TResizeOutcome::Written;
        } catch (...) {
            error = std::current_exception();
        }

        lock.lock();
        TLine& read = lines_[*line];
        read.readState = state;
        read.copy = std::move(copy);
        read.error = error;
        read.stage = TLine::TStage::Read;
        lock.unlock();
        changed_.notify_all();
        if (onRead_) onRead_();
        lock.lock();
    }
}

std::optional<TReducedCopy> TPhotographReadAhead::TakeNext() {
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

    if (FileStateOf(paths_[line]) != taken.readState) {
        taken.copy = TReducedCopy();
        return MakeReducedCopy(paths_[line], targetHeight_, TResizeSettings{decoding_, TCopyWriting::AfterReading});
    }
    if (taken.error) std::rethrow_exception(taken.error);
    return std::move(taken.copy);
}

TReducedCopy TPhotographReadAhead::WaitAndTakeNext() {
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
