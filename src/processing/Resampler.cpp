#include "processing/Resampler.h"

#include <algorithm>
#include <cstring>

#include "platform/MulDiv.h"
#include "processing/BlendVectors.h"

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
    const uint32_t wUR = MulDiv65536(fx, wU);
    const uint32_t wUL = wU - wUR;
    const uint32_t wLR = MulDiv65536(fx, wL);
    const uint32_t wLL = wL - wLR;
    for (int b = 0; b < 3; ++b)
        out[b] = static_cast<uint8_t>((ul[b] * wUL + ur[b] * wUR + ll[b] * wLL + lr[b] * wLR) >> 16);
}

}  // namespace

void ResampleBitmap(TBitmap& source, TBitmap& destination) {
    source.SetPixelFormat(TPixelFormat::pf24bit);
    destination.SetPixelFormat(TPixelFormat::pf24bit);
    const TBitmap& rows = source;
    TRowStreamResampler resampler(rows.Width(), rows.Height(), 1, destination);
    for (int y = 0; y < rows.Height(); ++y) resampler.TakeRow(rows.ScanLine(y));
}

TRowStreamResampler::TRowStreamResampler(int storedWidth, int storedHeight, int orientation, TBitmap& destination)
    : storedHeight_(storedHeight) {
    destination.SetPixelFormat(TPixelFormat::pf24bit);
    destinationOrigin_ = destination.ScanLine(0);
    destinationRowStep_ = destination.RowStep();
    destinationRows_ = destination.Height() > 0 ? destination.Height() : 1;
    Prepare(storedWidth, orientation, destination.Width(), destination.Height());
}

TRowStreamResampler::TRowStreamResampler(int storedWidth, int storedHeight, int orientation, int width, int height)
    : storedHeight_(storedHeight) {
    Prepare(storedWidth, orientation, width, height);
    // As many rows as the stored row that completes the most of them (for rows out of order, which
    // callers do not ask for, the whole destination).
    size_t most = 1;
    for (size_t k = 0, run = 0; k < tasks_.size(); ++k) {
        run = k > 0 && tasks_[k].readyRow == tasks_[k - 1].readyRow ? run + 1 : 1;
        most = std::max(most, run);
    }
    if (!RowsComeInOrder(orientation)) most = static_cast<size_t>(std::max(height, 1));
    destinationRowStep_ = 3 * static_cast<ptrdiff_t>(width > 0 ? width : 0);
    destinationRows_ = static_cast<int>(most);
    ownDestination_.resize(most * static_cast<size_t>(destinationRowStep_));
    destinationOrigin_ = ownDestination_.data();
}

bool TRowStreamResampler::RowsComeInOrder(int orientation) {
    // Unknown orientations count as upright.
    return orientation <= 1 || orientation == 2 || orientation > 8;
}

void TRowStreamResampler::Prepare(int storedWidth, int orientation, int wd, int hd) {
    const int storedHeight = storedHeight_;
    if (orientation < 1 || orientation > 8) orientation = 1;
    const bool swapsAxes = SwapsAxes(orientation);
    map_ = OrientationMap(orientation, storedWidth, storedHeight);
    const int uprightWidth = swapsAxes ? storedHeight : storedWidth;
    const int uprightHeight = swapsAxes ? storedWidth : storedHeight;
    // The upright picture's own size is an exact copy, not a blend of neighbours.
    const bool copy = uprightWidth == wd && uprightHeight == hd;
    run_ = swapsAxes ? (copy ? &TRowStreamResampler::Run<true, true> : &TRowStreamResampler::Run<true, false>)
                     : (copy ? &TRowStreamResampler::Run<false, true> : &TRowStreamResampler::Run<false, false>);
    if (storedWidth > 0)
        // The vector blend reads 4 bytes for each pixel's 3.
        for (auto& row : ownRows_) row.resize(static_cast<size_t>(storedWidth) * 3 + 4);
    if (storedWidth <= 0 || storedHeight <= 0 || wd <= 0 || hd <= 0) return;

    // Upright x walks along stored rows unless the axes are swapped, when it walks down them;
    // upright y the other way round.
    const auto samples = [&](int length, int count) {
        if (!copy) return AxisSamples(length, count);
        std::vector<AxisSample> same(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) same[static_cast<size_t>(k)] = {k, k, 0};
        return same;
    };
    const std::vector<AxisSample> xs = samples(uprightWidth, wd);
    const std::vector<AxisSample> ys = samples(uprightHeight, hd);
    const auto addStoredColumnBytes = [&](const AxisSample& s, int step) {
        across_.first.push_back(static_cast<int32_t>(3 * (map_.x0 + s.first * step)));
        across_.second.push_back(static_cast<int32_t>(3 * (map_.x0 + s.second * step)));
        across_.fraction.push_back(s.fraction);
    };
    const auto storedRows = [&](const AxisSample& s, int step) {
        return Sample{map_.y0 + static_cast<ptrdiff_t>(s.first) * step, map_.y0 + static_cast<ptrdiff_t>(s.second) * step,
                      s.fraction};
    };
    if (swapsAxes) {
        for (const AxisSample& y : ys) addStoredColumnBytes(y, map_.xdy);
        for (const AxisSample& x : xs) down_.push_back(storedRows(x, map_.ydx));
    } else {
        for (const AxisSample& x : xs) addStoredColumnBytes(x, map_.xdx);
        for (const AxisSample& y : ys) down_.push_back(storedRows(y, map_.ydy));
    }
    vectorBlend_ = !copy && BlendVectorsAvailable();
    sampledRows_.assign(static_cast<size_t>(storedHeight), false);
    for (const Sample& d : down_) sampledRows_[static_cast<size_t>(d.first)] = sampledRows_[static_cast<size_t>(d.second)] = true;
    for (size_t i = 0; i < across_.first.size(); ++i)
        sampledColumns_.insert(sampledColumns_.end(), {across_.first[i] / 3, across_.second[i] / 3});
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
    rowsOwn_[nextRow_ & 1] = row == ownRows_[0].data() || row == ownRows_[1].data();
    while (nextTask_ < tasks_.size() && tasks_[nextTask_].readyRow <= nextRow_) (this->*run_)(tasks_[nextTask_++]);
    ++nextRow_;
}

template <bool kSwapped, bool kCopy>
void TRowStreamResampler::Run(const Task& task) {
    // The two stored rows are the one just taken and the one before it (or the same row twice).
    const Sample& d = down_[static_cast<size_t>(task.index)];
    const uint8_t* const a = rows_[d.first & 1];
    const uint8_t* const b = rows_[d.second & 1];
    const ptrdiff_t count = static_cast<ptrdiff_t>(across_.first.size());
    // A destination row runs along the destination's row; a column steps down it.
    uint8_t* out = destinationOrigin_ + (kSwapped ? 3 * static_cast<ptrdiff_t>(task.index)
                                                  : (task.index % destinationRows_) * destinationRowStep_);
    const ptrdiff_t outStep = kSwapped ? destinationRowStep_ : 3;
    if constexpr (!kCopy) {
        if (vectorBlend_ && rowsOwn_[d.first & 1] && rowsOwn_[d.second & 1]) {
            const TBlendSamples samples{across_.first.data(), across_.second.data(), across_.fraction.data()};
            BlendPixels(a, b, samples, static_cast<int>(count), d.fraction, kSwapped, out, outStep);
            return;
        }
    }
    const int32_t* const first = across_.first.data();
    const int32_t* const second = across_.second.data();
    const uint32_t* const fraction = across_.fraction.data();
    for (ptrdiff_t i = 0; i < count; ++i, out += outStep) {
        if constexpr (kCopy) {
            std::memcpy(out, a + first[i], 3);
        } else if constexpr (!kSwapped) {
            // a is the upper stored row, b the lower one.
            BlendPixel(a + first[i], a + second[i], b + first[i], b + second[i], fraction[i], d.fraction, out);
        } else {
            // a is the stored row of the left neighbours, b of the right ones.
            BlendPixel(a + first[i], b + first[i], a + second[i], b + second[i], d.fraction, fraction[i], out);
        }
    }
}

}  // namespace kzm
