#pragma once
// The bilinear resampler: a picture reduced (or enlarged) in 16.16 fixed-point arithmetic, each
// destination pixel made of the four stored pixels around its sample position. One resampler
// serves every caller: it takes the stored picture a row at a time, so the resize job feeds it the
// rows as the decoder makes them (never holding the full-size photograph) and ResampleBitmap feeds
// it a whole picture's rows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "processing/Orientation.h"

namespace kzm {

// Fills destination (whose width and height the caller has set, each at least 1) from source by
// bilinear interpolation in 16.16 fixed point: every destination pixel is made of the four source
// pixels around its sample position; a destination of the source's own size becomes its exact
// copy. Afterwards both pictures are 24-bit; the source shows the same picture as before.
void ResampleBitmap(TBitmap& source, TBitmap& destination);

// The resampler, for a picture that arrives one stored row at a time, top to bottom, as a decoder
// makes it, and that may be stored turned (EXIF orientation): the destination is the upright
// picture resampled, read through the orientation's pixel map, so the upright full-size picture is
// never made. Only two stored rows are kept; each destination row (or, for a picture stored
// sideways, each destination column) is made as soon as the two stored rows it samples have
// arrived. When every stored row has been taken, the destination holds exactly the bytes of turning
// the picture upright (OrientBitmap) and then calling ResampleBitmap.
class TRowStreamResampler {
public:
    // The destination is made 24-bit at its present size (each side at least 1).
    TRowStreamResampler(int storedWidth, int storedHeight, int orientation, TBitmap& destination);
    // For a picture whose destination rows are made top to bottom (RowsComeInOrder), a destination
    // of width x height that is never held whole: only the few rows one stored row can complete are
    // kept. After each stored row, RowsMade() tells how many destination rows are made in all, and
    // MadeRow(k) holds row k (blue, green, red) until the next stored row is taken.
    TRowStreamResampler(int storedWidth, int storedHeight, int orientation, int width, int height);
    // True when the destination's rows are made top to bottom: the picture is stored upright, or
    // only mirrored left to right.
    static bool RowsComeInOrder(int orientation);

    // Where the next stored row may be written: storedWidth pixels of blue, green, red.
    uint8_t* NextRow() { return ownRows_[nextRow_ & 1].data(); }
    // The row handed out by NextRow() has been written.
    void RowDone() { TakeRow(ownRows_[nextRow_ & 1].data()); }
    // The next stored row, held by the caller: it must stay as it is until the row after the
    // next one has been taken.
    void TakeRow(const uint8_t* row);
    // Every stored row has arrived, so every destination pixel is made.
    bool Finished() const { return nextRow_ == storedHeight_; }
    int RowsMade() const { return static_cast<int>(nextTask_); }
    const uint8_t* MadeRow(int row) const { return destinationOrigin_ + (row % destinationRows_) * destinationRowStep_; }

    // The stored pixels the destination is made of: which rows it reads at all, and which columns
    // of those rows (ascending). Everything else in a stored row may be left unwritten.
    const std::vector<bool>& SampledRows() const { return sampledRows_; }
    const std::vector<int>& SampledColumns() const { return sampledColumns_; }

private:
    // One destination row (or column) and the two neighbouring stored rows it samples.
    struct Task {
        int readyRow;  // the later of the two stored rows
        int index;     // destination row, or column when the axes are swapped
    };
    void Prepare(int storedWidth, int orientation, int width, int height);
    // Makes one task's destination row (kSwapped: column), blending four stored pixels for each
    // destination pixel, or (kCopy, for the upright picture's own size) copying one.
    template <bool kSwapped, bool kCopy>
    void Run(const Task& task);

    int storedHeight_;
    void (TRowStreamResampler::*run_)(const Task&) = nullptr;  // chosen once, for the whole picture
    TOrientationMap map_;
    int nextRow_ = 0;
    std::vector<uint8_t> ownRows_[2];
    const uint8_t* rows_[2] = {nullptr, nullptr};  // stored rows by the parity of their number
    bool rowsOwn_[2] = {false, false};            // each one of ownRows_, which may be read beyond its end
    std::vector<Task> tasks_;
    size_t nextTask_ = 0;

    // Along the destination's rows and down its columns: for each position, the two stored
    // places sampled and the fraction between them. Across a stored row these are byte offsets;
    // down the stored picture they are row numbers.
    struct Sample {
        ptrdiff_t first;
        ptrdiff_t second;
        uint32_t fraction;
    };
    std::vector<Sample> down_;  // destination rows (columns when swapped): stored row numbers
    // Destination columns (rows when swapped): byte offsets in a stored row (a row is far under
    // 2 GB), kept as three arrays, the layout the vector blend (BlendVectors.h) loads 8 at a time.
    struct Across {
        std::vector<int32_t> first;
        std::vector<int32_t> second;
        std::vector<uint32_t> fraction;
    };
    Across across_;
    bool vectorBlend_ = false;  // the processor has the vector blend
    std::vector<bool> sampledRows_;
    std::vector<int> sampledColumns_;
    uint8_t* destinationOrigin_ = nullptr;
    ptrdiff_t destinationRowStep_ = 0;
    // Destination row k is kept in row k modulo this many: the whole height, or the few rows of
    // ownDestination_ for a destination that is not held whole.
    int destinationRows_ = 1;
    std::vector<uint8_t> ownDestination_;
};

}  // namespace kzm
