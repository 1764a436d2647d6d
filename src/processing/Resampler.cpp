#include "processing/Resampler.h"

#include <cstdint>

#include "platform/MulDiv.h"

namespace kzm {

void ResampleBitmap(TBitmap& source, TBitmap& destination) {
    source.SetPixelFormat(TPixelFormat::pf24bit);
    destination.SetPixelFormat(TPixelFormat::pf24bit);

    const int ws = source.Width(), hs = source.Height();
    const int wd = destination.Width(), hd = destination.Height();
    if (ws == wd && hs == hd) {
        destination.Assign(source);
        return;
    }
    if (ws <= 0 || hs <= 0 || wd <= 0 || hd <= 0) return;

    uint8_t* destinationRow = destination.ScanLine(0);
    const ptrdiff_t destinationStep = destination.RowStep();
    const TBitmap& src = source;

    const auto xstep = static_cast<uint32_t>(MulDiv(ws - 1, 65536, wd));
    const auto ystep = static_cast<uint32_t>(MulDiv(hs - 1, 65536, hd));
    const auto lastColumn = static_cast<uint32_t>(ws - 1);

    uint32_t ypos = 0;
    for (int j = 0; j < hd; ++j, ypos += ystep, destinationRow += destinationStep) {
        const uint32_t y0 = ypos >> 16;
        const uint32_t fy = ypos & 0xFFFF;
        // Rows past the source (only an enlargement gets there) stay on its last row.
        const int upperIndex = y0 < static_cast<uint32_t>(hs) ? static_cast<int>(y0) : hs - 1;
        const int lowerIndex = upperIndex < hs - 1 ? upperIndex + 1 : upperIndex;
        const uint8_t* upper = src.ScanLine(upperIndex);
        const uint8_t* lower = src.ScanLine(lowerIndex);
        // The two row weights sum to 65537: a sample exactly on a row still takes 1/65536 of the
        // row below it. Kept as it is, since every output bit depends on it.
        const uint32_t wU = 65536 - fy;
        const uint32_t wL = fy + 1;

        uint8_t* out = destinationRow;
        uint32_t xpos = 0;
        for (int i = 0; i < wd; ++i, xpos += xstep, out += 3) {
            const uint32_t x0 = xpos >> 16;
            const uint32_t fx = xpos & 0xFFFF;
            const uint32_t wUR = MulDiv65536(fx, wU);
            const uint32_t wUL = wU - wUR;
            const uint32_t wLR = MulDiv65536(fx, wL);
            const uint32_t wLL = wL - wLR;
            // The right neighbour never leaves the row: at the last column (where a reduction
            // gives it no weight) it is the pixel itself.
            const uint32_t left = x0 < lastColumn ? x0 : lastColumn;
            const uint32_t right = x0 < lastColumn ? x0 + 1 : lastColumn;
            const uint8_t* ul = upper + 3 * left;
            const uint8_t* ur = upper + 3 * right;
            const uint8_t* ll = lower + 3 * left;
            const uint8_t* lr = lower + 3 * right;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((ul[c] * wUL + ur[c] * wUR + ll[c] * wLL + lr[c] * wLR) >> 16);
        }
    }
}

}  // namespace kzm
