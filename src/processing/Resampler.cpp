#include "processing/Resampler.h"

#include <algorithm>
#include <cstring>

#include "platform/MulDiv.h"

namespace kzm {
namespace {

// Where `count` destination pixels sample along a source axis `length` pixels long: the two
// neighbouring source pixels and the fraction (16 bits) of the way from the first to the second.
// The position advances by a fixed 16.16 step from 0 and wraps modulo 2^32 exactly as a running
// sum in 32 bits does. The second neighbour never leaves the axis: at the last pixel (where a
// reduction gives it no weight) it is the pixel itself.
struct AxisSample {
    int first;
    int second;
    uint32_t fraction;
};

std::vector<AxisSample> AxisSamples(int length, int count) {
    std::vector<AxisSample> samples(static_cast<size_t>(count));
    const auto step = static_cast<uint32_t>(MulDiv(length - 1, 65536, count));
    const auto last = static_cast<uint32_t>(length - 1);
    uint32_t position = 0;
    for (auto& sample : samples) {
        const uint32_t whole = position >> 16;
        const uint32_t first = whole < last ? whole : last;
        const uint32_t second = whole < last ? whole + 1 : last;
        sample = {static_cast<int>(first), static_cast<int>(second), position & 0xFFFF};
        position += step;
    }
    return samples;
}

// One destination pixel from its four source pixels: upper-left, upper-right, lower-left,
// lower-right; fx is the horizontal fraction. The two row weights sum to 65537 (65536 - fy and
// fy + 1): a sample exactly on a row still takes 1/65536 of the row below it. Kept as it is, since
// every output bit depends on it.
inline void BlendPixel(const uint8_t* ul, const uint8_t* ur, const uint8_t* ll, const uint8_t* lr, uint32_t fx,
                       uint32_t fy, uint8_t* out) {
    const uint32_t wU = 65536 - fy;
    const uint32_t wL = fy + 1;
    // MulDiv(fx, w, 65536) rounded: fx < 2^16 and w <= 2^16, so the product and the rounding half
    // fit in 32 bits and the 64-bit MulDiv is not needed.
    const uint32_t wUR = (fx * wU + 32768u) >> 16;
    const uint32_t wUL = wU - wUR;
    const uint32_t wLR = (fx * wL + 32768u) >> 16;
    const uint32_t wLL = wL - wLR;
    for (int b = 0; b < 3; ++b)
        out[b] = static_cast<uint8_t>((ul[b] * wUL + ur[b] * wUR + ll[b] * wLL + lr[b] * wLR) >> 16);
}

// The upright picture as seen through the stored one: pixel (x, y) of the upright picture lies at
// origin + x * columnStep + y * rowStep. For a picture stored upright the column step is 3 and the
// row step the picture's own; for a picture stored turned, a column step moves between stored rows.
struct UprightView {
    const uint8_t* origin;
    ptrdiff_t columnStep;
    ptrdiff_t rowStep;
    int width;
    int height;
};

UprightView ViewUpright(const TBitmap& stored, int orientation) {
    const TOrientationMap m = OrientationMap(orientation, stored.Width(), stored.Height());
    const ptrdiff_t row = stored.RowStep();
    const bool swaps = SwapsAxes(orientation);
    return {stored.ScanLine(0) + m.y0 * row + 3 * static_cast<ptrdiff_t>(m.x0), m.ydx * row + 3 * m.xdx,
            m.ydy * row + 3 * m.xdy, swaps ? stored.Height() : stored.Width(), swaps ? stored.Width() : stored.Height()};
}

// Where one destination column samples: the byte offsets of its left and right source pixels
// within a source row, and the fraction fx of the way from the one to the other.
struct ColumnSample {
    ptrdiff_t left;
    ptrdiff_t right;
    uint32_t fx;
};

void Resample(const UprightView& source, TBitmap& destination) {
    const int wd = destination.Width(), hd = destination.Height();

    // The horizontal positions are the same on every row: work them out once.
    std::vector<ColumnSample> columns;
    columns.reserve(static_cast<size_t>(wd));
    for (const AxisSample& x : AxisSamples(source.width, wd))
        columns.push_back({x.first * source.columnStep, x.second * source.columnStep, x.fraction});
    const ColumnSample* const firstColumn = columns.data();

    uint8_t* destinationRow = destination.ScanLine(0);
    const ptrdiff_t destinationStep = destination.RowStep();
    for (const AxisSample& y : AxisSamples(source.height, hd)) {
        const uint8_t* const upper = source.origin + y.first * source.rowStep;
        const uint8_t* const lower = source.origin + y.second * source.rowStep;
        uint8_t* out = destinationRow;
        for (int i = 0; i < wd; ++i, out += 3) {
            const ColumnSample& c = firstColumn[i];
            BlendPixel(upper + c.left, upper + c.right, lower + c.left, lower + c.right, c.fx, y.fraction, out);
        }
        destinationRow += destinationStep;
    }
}

}  // namespace

void ResampleBitmap(TBitmap& source, TBitmap& destination) { ResampleOrientedBitmap(source, 1, destination); }

void ResampleOrientedBitmap(TBitmap& source, int orientation, TBitmap& destination) {
    source.SetPixelFormat(TPixelFormat::pf24bit);
    destination.SetPixelFormat(TPixelFormat::pf24bit);
    if (orientation < 1 || orientation > 8) orientation = 1;

    const TBitmap& stored = source;
    const UprightView view = ViewUpright(stored, orientation);
    const int wd = destination.Width(), hd = destination.Height();
    if (view.width == wd && view.height == hd) {
        destination.Assign(source);
        OrientBitmap(destination, orientation);
        return;
    }
    if (view.width <= 0 || view.height <= 0 || wd <= 0 || hd <= 0) return;
    Resample(view, destination);
}

TRowStreamResampler::TRowStreamResampler(int storedWidth, int storedHeight, int orientation, TBitmap& destination)
    : storedHeight_(storedHeight) {
    if (orientation < 1 || orientation > 8) orientation = 1;
    destination.SetPixelFormat(TPixelFormat::pf24bit);
    swapsAxes_ = SwapsAxes(orientation);
    map_ = OrientationMap(orientation, storedWidth, storedHeight);
    const int uprightWidth = swapsAxes_ ? storedHeight : storedWidth;
    const int uprightHeight = swapsAxes_ ? storedWidth : storedHeight;
    const int wd = destination.Width(), hd = destination.Height();
    copyOnly_ = uprightWidth == wd && uprightHeight == hd;
    destinationOrigin_ = destination.ScanLine(0);
    destinationRowStep_ = destination.RowStep();
    if (storedWidth > 0)
        for (auto& row : ownRows_) row.resize(static_cast<size_t>(storedWidth) * 3);
    if (storedWidth <= 0 || storedHeight <= 0 || wd <= 0 || hd <= 0) return;

    // Upright x walks along stored rows unless the axes are swapped, when it walks down them;
    // upright y the other way round.
    const auto samples = [&](int length, int count) {
        if (!copyOnly_) return AxisSamples(length, count);
        std::vector<AxisSample> same(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) same[static_cast<size_t>(k)] = {k, k, 0};
        return same;
    };
    const std::vector<AxisSample> xs = samples(uprightWidth, wd);
    const std::vector<AxisSample> ys = samples(uprightHeight, hd);
    const auto storedColumnBytes = [&](const AxisSample& s, int step) {
        return Sample{3 * (static_cast<ptrdiff_t>(map_.x0) + static_cast<ptrdiff_t>(s.first) * step),
                      3 * (static_cast<ptrdiff_t>(map_.x0) + static_cast<ptrdiff_t>(s.second) * step), s.fraction};
    };
    const auto storedRows = [&](const AxisSample& s, int step) {
        return Sample{map_.y0 + static_cast<ptrdiff_t>(s.first) * step, map_.y0 + static_cast<ptrdiff_t>(s.second) * step,
                      s.fraction};
    };
    if (swapsAxes_) {
        for (const AxisSample& y : ys) across_.push_back(storedColumnBytes(y, map_.xdy));
        for (const AxisSample& x : xs) down_.push_back(storedRows(x, map_.ydx));
    } else {
        for (const AxisSample& x : xs) across_.push_back(storedColumnBytes(x, map_.xdx));
        for (const AxisSample& y : ys) down_.push_back(storedRows(y, map_.ydy));
    }
    sampledRows_.assign(static_cast<size_t>(storedHeight), false);
    for (const Sample& d : down_) sampledRows_[static_cast<size_t>(d.first)] = sampledRows_[static_cast<size_t>(d.second)] = true;
    for (const Sample& a : across_) sampledColumns_.insert(sampledColumns_.end(), {int(a.first / 3), int(a.second / 3)});
    std::sort(sampledColumns_.begin(), sampledColumns_.end());
    sampledColumns_.erase(std::unique(sampledColumns_.begin(), sampledColumns_.end()), sampledColumns_.end());
    // The two stored rows of a task are neighbours; it can run once the later one has arrived.
    for (size_t k = 0; k < down_.size(); ++k)
        tasks_.push_back({static_cast<int>(std::max(down_[k].first, down_[k].second)), static_cast<int>(k)});
    std::stable_sort(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) { return a.readyRow < b.readyRow; });
}

void TRowStreamResampler::TakeRow(const uint8_t* row) {
    if (nextRow_ >= storedHeight_) return;
    rows_[nextRow_ & 1] = row;
    while (nextTask_ < tasks_.size() && tasks_[nextTask_].readyRow <= nextRow_) Run(tasks_[nextTask_++]);
    ++nextRow_;
}

void TRowStreamResampler::Run(const Task& task) {
    // The two stored rows are the one just written and the one before it (or the same row twice).
    const Sample& d = down_[static_cast<size_t>(task.index)];
    const uint8_t* const a = rows_[d.first & 1];
    const uint8_t* const b = rows_[d.second & 1];
    const ptrdiff_t count = static_cast<ptrdiff_t>(across_.size());
    if (!swapsAxes_) {
        // A destination row: a is its upper stored row, b its lower one.
        uint8_t* out = destinationOrigin_ + task.index * destinationRowStep_;
        for (ptrdiff_t i = 0; i < count; ++i, out += 3) {
            const Sample& c = across_[static_cast<size_t>(i)];
            if (copyOnly_)
                std::memcpy(out, a + c.first, 3);
            else
                BlendPixel(a + c.first, a + c.second, b + c.first, b + c.second, c.fraction, d.fraction, out);
        }
    } else {
        // A destination column: a is the stored row of its left neighbours, b of its right ones.
        uint8_t* out = destinationOrigin_ + 3 * static_cast<ptrdiff_t>(task.index);
        for (ptrdiff_t j = 0; j < count; ++j, out += destinationRowStep_) {
            const Sample& r = across_[static_cast<size_t>(j)];
            if (copyOnly_)
                std::memcpy(out, a + r.first, 3);
            else
                BlendPixel(a + r.first, b + r.first, a + r.second, b + r.second, d.fraction, r.fraction, out);
        }
    }
}

}  // namespace kzm
