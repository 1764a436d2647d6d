#pragma once
// The bilinear resampler for a picture of four inks a pixel (cyan, magenta, yellow, black), for a
// CMYK photograph whose press profile converts it: it is resampled in its inks, and only the
// reduced picture is converted (a few hundred thousand pixels instead of several times as many).
// The row-stream resampler works on three channels; the inks go through two of them with the one
// geometry, cyan-magenta-yellow and black. It blends every channel on its own with the same
// weights, so the pair gives exactly the four-channel resampling.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "processing/Resampler.h"

namespace kzm {

class TInkResampler {
public:
    // The stored picture, turned upright through its EXIF orientation, resampled to width x height
    // (each at least 1).
    TInkResampler(int storedWidth, int storedHeight, int orientation, int width, int height);
    TInkResampler(const TInkResampler&) = delete;
    TInkResampler& operator=(const TInkResampler&) = delete;

    // Takes the next stored row: storedWidth pixels of 4 inks. Only the pixels the resampler reads
    // are taken.
    void TakeRow(const uint8_t* inks);
    // Every stored row has arrived, so every reduced pixel is made.
    bool Finished() const { return cmy_.Finished(); }

    // Row y of the reduced picture (0 = top) as 4 inks a pixel, width * 4 bytes, into `inks`.
    void ReducedRow(int y, uint8_t* inks) const;
    // The geometry of the reduction: which stored rows and columns it reads.
    const TRowStreamResampler& Geometry() const { return cmy_; }

private:
    TBitmap cmyPicture_;
    TBitmap blackPicture_;  // black in the first channel of each pixel
    TRowStreamResampler cmy_;
    TRowStreamResampler black_;
    int nextRow_ = 0;
};

}  // namespace kzm
