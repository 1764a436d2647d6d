/*
 * Feeds stored four-ink rows to two three-channel resamplers and joins their reduced pictures back
 * into four inks a pixel. Rows must come in stored order, since nextRow_ alone tells which one has
 * arrived; ReducedRow is for use once Finished is true.
 */
#include "processing/InkResampler.h"

namespace kzm {
namespace {

TBitmap SizedDestination(int width, int height) {
    TBitmap picture;
    picture.SetHeight(height);
    picture.SetWidth(width);
    return picture;
}

}  // namespace

// The pictures are declared before the resamplers, so they are built and sized before the
// resamplers receive them.
TInkResampler::TInkResampler(int storedWidth, int storedHeight, int orientation, int width, int height)
    : cmyPicture_(SizedDestination(width, height)),
      blackPicture_(SizedDestination(width, height)),
      cmy_(storedWidth, storedHeight, orientation, cmyPicture_),
      black_(storedWidth, storedHeight, orientation, blackPicture_) {}

void TInkResampler::TakeRow(const uint8_t* inks) {
    const std::vector<bool>& rows = cmy_.SampledRows();
    const size_t y = static_cast<size_t>(nextRow_++);
    // A row the resampler does not read is taken as it is, unwritten.
    if (y < rows.size() && rows[y]) {
        uint8_t* const cmy = cmy_.NextRow();
        uint8_t* const black = black_.NextRow();
        for (const int x : cmy_.SampledColumns()) {
            const uint8_t* ink = inks + 4 * static_cast<size_t>(x);
            // Columns keep their stored place: x = 5 goes from byte 20 to byte 15.
            uint8_t* out = cmy + 3 * static_cast<size_t>(x);
            out[0] = ink[0];
            out[1] = ink[1];
            out[2] = ink[2];
            black[3 * static_cast<size_t>(x)] = ink[3];
        }
    }
    // Skipped rows are reported too, so both resamplers stay in step with nextRow_.
    cmy_.RowDone();
    black_.RowDone();
}

void TInkResampler::ReducedRow(int y, uint8_t* inks) const {
    const uint8_t* cmy = cmyPicture_.ScanLine(y);
    const uint8_t* black = blackPicture_.ScanLine(y);
    for (int x = 0; x < cmyPicture_.Width(); ++x, cmy += 3, black += 3, inks += 4) {
        inks[0] = cmy[0];
        inks[1] = cmy[1];
        inks[2] = cmy[2];
        inks[3] = black[0];
    }
}

}  // namespace kzm
