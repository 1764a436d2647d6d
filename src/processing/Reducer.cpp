/*
 * Makes a photograph's copy in one of three ways, settled in the constructor: streamed, held whole
 * in a bitmap, or held whole in inks. Exactly one of the two optional resamplers is filled, and
 * the other methods pick their path by which one is present and by streamed_. A decoder alternates
 * RowTarget and RowDone for each stored row, and finished rows are read back through Row.
 */
#include "processing/Reducer.h"

#include <algorithm>
#include <stdexcept>

#include "processing/Orientation.h"
#include "processing/ResizeJob.h"

namespace kzm {
namespace {

struct TUprightSize {
    int width;
    int height;
};

TUprightSize Upright(const TPictureHeader& picture) {
    return SwapsAxes(picture.orientation) ? TUprightSize{picture.height, picture.width}
                                          : TUprightSize{picture.width, picture.height};
}

}  // namespace

bool TReducer::IsTaller(const TPictureHeader& picture, int targetHeight) {
    return Upright(picture).height > targetHeight;
}

TReducer::TReducer(const TPictureHeader& picture, int targetHeight, TRowFormat format, bool streamed)
    : format_(format) {
    if (format == TRowFormat::Indexed) throw std::logic_error("a reduction takes colours or inks, not palette indices");
    const TUprightSize upright = Upright(picture);
    height_ = targetHeight;
    width_ = ReducedWidth(targetHeight, upright.width, upright.height);
    streamed_ = streamed && format == TRowFormat::Bgr && RowsComeInOrder(picture.orientation);
    if (format == TRowFormat::Inks) {
        inkResampler_.emplace(picture.width, picture.height, picture.orientation, width_, height_);
        // One buffer serves both uses, so it fits the wider: a picture stored 100 by 4000 and
        // turned sideways is 4000 wide upright, and its copy can outgrow a stored row.
        inkRow_.resize(static_cast<size_t>(std::max(picture.width, width_)) * 4);
    } else if (streamed_) {
        resampler_.emplace(picture.width, picture.height, picture.orientation, width_, height_);
    } else {
        // Sized height first, as every copy is.
        whole_.SetHeight(height_);
        whole_.SetWidth(width_);
        // The resampler takes the bitmap's size and row addresses here, so whole_ must be sized
        // first and not resized afterwards.
        resampler_.emplace(picture.width, picture.height, picture.orientation, whole_);
    }
}

TRowRequest TReducer::Request() const {
    const TRowStreamResampler& geometry = resampler_ ? *resampler_ : inkResampler_->Geometry();
    return {format_, &geometry.SampledRows(), &geometry.SampledColumns()};
}

uint8_t* TReducer::RowTarget() { return inkResampler_ ? inkRow_.data() : resampler_->NextRow(); }

void TReducer::RowDone() {
    if (inkResampler_)
        inkResampler_->TakeRow(inkRow_.data());
    else
        resampler_->RowDone();
}

bool TReducer::Finished() const { return inkResampler_ ? inkResampler_->Finished() : resampler_->Finished(); }

int TReducer::RowsMade() const {
    if (streamed_) return resampler_->RowsMade();
    return Finished() ? height_ : 0;
}

const uint8_t* TReducer::Row(int k) {
    if (streamed_) return resampler_->MadeRow(k);
    if (!inkResampler_) return whole_.ScanLine(k);
    // This overwrites inkRow_, so the pointer returned for one ink row holds that row only until
    // the next call.
    inkResampler_->ReducedRow(k, inkRow_.data());
    return inkRow_.data();
}

}  // namespace kzm
