#include "processing/Resampler.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/MulDiv.h"
#include "processing/Orientation.h"

namespace kzm {
namespace {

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
    const int ws = source.width, hs = source.height;
    const int wd = destination.Width(), hd = destination.Height();

    const auto xstep = static_cast<uint32_t>(MulDiv(ws - 1, 65536, wd));
    const auto ystep = static_cast<uint32_t>(MulDiv(hs - 1, 65536, hd));
    const auto lastColumn = static_cast<uint32_t>(ws - 1);

    // The horizontal positions are the same on every row: work them out once. xpos wraps modulo
    // 2^32 exactly as the running sum xpos += xstep does.
    std::vector<ColumnSample> columns(static_cast<size_t>(wd));
    uint32_t xpos = 0;
    for (auto& column : columns) {
        const uint32_t x0 = xpos >> 16;
        // The right neighbour never leaves the row: at the last column (where a reduction gives it
        // no weight) it is the pixel itself.
        const uint32_t left = x0 < lastColumn ? x0 : lastColumn;
        const uint32_t right = x0 < lastColumn ? x0 + 1 : lastColumn;
        column = {static_cast<ptrdiff_t>(left) * source.columnStep, static_cast<ptrdiff_t>(right) * source.columnStep,
                  xpos & 0xFFFF};
        xpos += xstep;
    }
    const ColumnSample* const firstColumn = columns.data();

    uint8_t* destinationRow = destination.ScanLine(0);
    const ptrdiff_t destinationStep = destination.RowStep();
    uint32_t ypos = 0;
    for (int j = 0; j < hd; ++j, ypos += ystep, destinationRow += destinationStep) {
        const uint32_t y0 = ypos >> 16;
        const uint32_t fy = ypos & 0xFFFF;
        // Rows past the source (only an enlargement gets there) stay on its last row.
        const int upperIndex = y0 < static_cast<uint32_t>(hs) ? static_cast<int>(y0) : hs - 1;
        const int lowerIndex = upperIndex < hs - 1 ? upperIndex + 1 : upperIndex;
        const uint8_t* const upper = source.origin + upperIndex * source.rowStep;
        const uint8_t* const lower = source.origin + lowerIndex * source.rowStep;
        // The two row weights sum to 65537: a sample exactly on a row still takes 1/65536 of the
        // row below it. Kept as it is, since every output bit depends on it.
        const uint32_t wU = 65536 - fy;
        const uint32_t wL = fy + 1;

        uint8_t* out = destinationRow;
        for (int i = 0; i < wd; ++i, out += 3) {
            const ColumnSample& c = firstColumn[i];
            // MulDiv(fx, w, 65536) rounded: fx < 2^16 and w <= 2^16, so the product and the
            // rounding half fit in 32 bits and the 64-bit MulDiv is not needed.
            const uint32_t wUR = (c.fx * wU + 32768u) >> 16;
            const uint32_t wUL = wU - wUR;
            const uint32_t wLR = (c.fx * wL + 32768u) >> 16;
            const uint32_t wLL = wL - wLR;
            const uint8_t* ul = upper + c.left;
            const uint8_t* ur = upper + c.right;
            const uint8_t* ll = lower + c.left;
            const uint8_t* lr = lower + c.right;
            for (int b = 0; b < 3; ++b)
                out[b] = static_cast<uint8_t>((ul[b] * wUL + ur[b] * wUR + ll[b] * wLL + lr[b] * wLR) >> 16);
        }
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

}  // namespace kzm
