#include "processing/ResizeJob.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/CopyName.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/MulDiv.h"
#include "platform/OpenedPhotograph.h"
#include "processing/CopyColour.h"
#include "processing/CopyWriter.h"
#include "processing/PhotographDecoder.h"
#include "processing/Reducer.h"

namespace kzm {

int ReducedWidth(int targetHeight, int width, int height) {
    // A photograph more than 800 times as high as it is wide would round to no columns at all;
    // it keeps one.
    const int reduced = MulDiv(targetHeight, width, height);
    return reduced < 1 ? 1 : reduced;
}

TReducedCopy::TReducedCopy() = default;
TReducedCopy::TReducedCopy(TReducedCopy&&) noexcept = default;
TReducedCopy& TReducedCopy::operator=(TReducedCopy&&) noexcept = default;
TReducedCopy::~TReducedCopy() = default;

namespace {

// The mode bits of a photograph's copy. Whoever may not read the photograph may not read its copy
// either. The owner may always write the copy, so that a read-only photograph does not give a
// read-only copy that blocks every later Resize of it.
unsigned CopyPermissions(unsigned photographPermissions) { return (photographPermissions & 0666) | 0200; }

// What the decoder's rows go to: the job's steps after decoding, wired together. The header decides
// them: is there a copy to make at all, which colours the reduction keeps, whether the copy's file
// is written as its rows are made. A photograph that is not taller is still decoded to the end,
// reading nothing, so that an unreadable one is told apart.
class TJobSink : public TPictureSink {
public:
    TJobSink(int targetHeight, const TCopyPlace& place, bool writeWhileReading)
        : targetHeight_(targetHeight), place_(place), writeWhileReading_(writeWhileReading) {}

    TRowRequest Begin(const TPictureHeader& picture) override {
        if (!TReducer::IsTaller(picture, targetHeight_)) {
            idleRow_.resize(static_cast<size_t>(picture.width) * 3);
            return {TRowFormat::Bgr, &noRows_, &noColumns_};
        }
        colour_.emplace(picture);
        const bool streamed = writeWhileReading_ && colour_->ReducedFormat() == TRowFormat::Bgr &&
                              TReducer::RowsComeInOrder(picture.orientation);
        reducer_.emplace(picture, targetHeight_, colour_->ReducedFormat(), streamed);
        // A copy's file that cannot be made now is left to the end, which meets the same failure
        // once the photograph has turned out readable, and reports it.
        if (streamed) {
            try {
                OpenCopy();
            } catch (const Exception&) {
                reducer_.emplace(picture, targetHeight_, colour_->ReducedFormat(), false);
            }
        }
        return reducer_->Request();
    }

    uint8_t* RowTarget(int) noexcept override { return reducer_ ? reducer_->RowTarget() : idleRow_.data(); }

    bool RowDone(int) noexcept override {
        if (!reducer_) return true;
        reducer_->RowDone();
        if (!copy_) return true;
        try {
            WriteMadeRows();
        } catch (...) {
            savingError_ = std::current_exception();
            return false;
        }
        return true;
    }

    // Writing the copy while the photograph was read failed: the job's failure, whatever the
    // photograph would have turned out to be.
    const std::exception_ptr& SavingError() const { return savingError_; }
    bool Taller() const { return reducer_.has_value(); }
    bool Finished() const { return reducer_ && reducer_->Finished(); }

    // Once every row is in: the rest of the copy written (all of it, unless it was written while
    // read) and flushed, still unnamed. Raises what making and writing the file raise.
    std::unique_ptr<TCopyWriter> FinishCopy() {
        if (!copy_) OpenCopy();
        WriteMadeRows();
        copy_->Finish();
        return std::move(copy_);
    }

private:
    void OpenCopy() {
        // A path without a folder part is read from the current folder but names no folder to save
        // into: the copy is never written where the user did not say.
        if (ExtractFilePath(place_.path).empty()) throw EInOutError::CannotCreateDirectory();
        copy_ = std::make_unique<TCopyWriter>(place_, reducer_->Width(), reducer_->Height());
    }
    void WriteMadeRows() {
        for (; written_ < reducer_->RowsMade(); ++written_)
            copy_->WriteRow(colour_->ToSrgb(reducer_->Row(written_), reducer_->Width()));
    }

    const int targetHeight_;
    const TCopyPlace& place_;
    const bool writeWhileReading_;
    std::optional<TCopyColour> colour_;
    std::optional<TReducer> reducer_;
    std::unique_ptr<TCopyWriter> copy_;
    int written_ = 0;
    std::exception_ptr savingError_;
    std::vector<uint8_t> idleRow_;  // where the rows of a photograph that is not taller go
    const std::vector<bool> noRows_;
    const std::vector<int> noColumns_;
};

TResizeResult PassedOver(TPassOverReason reason, std::string text) {
    TResizeResult result;
    result.outcome = reason == TPassOverReason::NotTaller ? TResizeOutcome::NotTaller : TResizeOutcome::Unreadable;
    result.reason = reason;
    result.reasonText = std::move(text);
    return result;
}

// Why reading a photograph failed, from what was raised; a programming error is raised again.
TResizeResult ReadingFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EInvalidGraphic& error) {
        switch (error.Fault()) {
            case EInvalidGraphic::TFault::TooLarge:
                return PassedOver(TPassOverReason::TooLarge, "too large: " + error.Detail());
            case EInvalidGraphic::TFault::NotAPhotograph:
                return PassedOver(TPassOverReason::NotAPhotograph, "not a photograph");
            case EInvalidGraphic::TFault::OutOfMemory:
                return PassedOver(TPassOverReason::OutOfMemory, "out of memory");
            case EInvalidGraphic::TFault::Damaged:
                break;
        }
        return PassedOver(TPassOverReason::Damaged, "damaged: " + error.Detail());
    } catch (const EDecoderMissing& error) {
        return PassedOver(TPassOverReason::NoDecoder, error.what());
    } catch (const EOutOfMemory&) {
        return PassedOver(TPassOverReason::OutOfMemory, "out of memory");
    } catch (const std::bad_alloc&) {
        return PassedOver(TPassOverReason::OutOfMemory, "out of memory");
    } catch (const EStreamError&) {
        // The file could not be opened or read to its end.
        return PassedOver(TPassOverReason::CannotOpen, "cannot be read");
    }
}

}  // namespace

TReducedCopy MakeReducedCopy(const std::string& path, int targetHeight, const TResizeSettings& settings) {
    TReducedCopy made;
    made.result = PassedOver(TPassOverReason::CannotOpen, "cannot be read");
    // A path ending in '/' names no file: there is nothing to read.
    const std::string fileName = ExtractFileName(path);
    if (fileName.empty()) return made;
    std::optional<TOpenedPhotograph> opened;
    try {
        opened.emplace(OpenPhotograph(path));
    } catch (const EFOpenError&) {
        return made;
    }

    // The copy goes where the photograph was found, and may never take the photograph's place.
    TCopyPlace place;
    place.folder = opened->folder;
    place.name = OutputFileName(fileName);
    place.path = ExtractFilePath(path) + place.name;
    place.permissions = CopyPermissions(opened->file.Permissions());
    if (opened->FoundUnder(place.name)) place.photograph = opened->identity;
    place.readers = opened->readers;
    TJobSink sink(targetHeight, place, settings.writing == TCopyWriting::WhileReading);
    try {
        DecodePhotograph(opened->file, opened->file.Size(), settings.decoding, sink);
    } catch (const Exception&) {
        if (sink.SavingError()) std::rethrow_exception(sink.SavingError());
        made.result = ReadingFailure(std::current_exception());
        return made;
    } catch (const std::bad_alloc&) {
        if (sink.SavingError()) std::rethrow_exception(sink.SavingError());
        made.result = ReadingFailure(std::current_exception());
        return made;
    }
    if (sink.SavingError()) std::rethrow_exception(sink.SavingError());
    if (!sink.Taller()) {
        made.result = PassedOver(TPassOverReason::NotTaller, "not taller than " + std::to_string(targetHeight) + " pixels");
        return made;
    }
    // Every decoder hands over every row or raises; fewer rows are damage all the same.
    if (!sink.Finished()) {
        made.result = PassedOver(TPassOverReason::Damaged, "damaged: the picture ends early");
        return made;
    }
    made.copy = sink.FinishCopy();
    made.result = TResizeResult{TResizeOutcome::Written, place.path, TPassOverReason::None, {}};
    return made;
}

TResizeResult NameReducedCopy(TReducedCopy& made) {
    if (made.result.outcome == TResizeOutcome::Written) {
        made.copy->TakeName();
        made.copy.reset();
    }
    return made.result;
}

TResizeResult ResizePhotograph(const std::string& path, int targetHeight, const TResizeSettings& settings) {
    TReducedCopy made = MakeReducedCopy(path, targetHeight, settings);
    return NameReducedCopy(made);
}

}  // namespace kzm
