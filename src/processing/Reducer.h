#pragma once
// The reduction of one photograph to its copy: takes the stored rows as a decoder makes them, top to
// bottom, and gives the copy's rows, upright, exactly the target height high (the bilinear resampler
// read through the photograph's orientation, so the upright full-size picture is never made).
//
// Streamed, the copy's rows are handed on as soon as the two stored rows each one samples have
// arrived and only a few are kept; that needs rows that come top to bottom (RowsComeInOrder: a
// photograph stored upright or mirrored). Otherwise the copy is held whole until the last stored row.
// A picture of inks (4 bytes a pixel) is reduced in its inks, held whole, for its profile to convert
// the reduced picture only.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Bitmap.h"
#include "processing/InkResampler.h"
#include "processing/PictureSink.h"
#include "processing/Resampler.h"

namespace kzm {

class TReducer {
public:
    // For a picture taller than targetHeight once upright (IsTaller). format: Bgr, or Inks for a
    // picture of inks; streamed only for Bgr rows that come in order.
    TReducer(const TPictureHeader& picture, int targetHeight, TRowFormat format, bool streamed);
    TReducer(const TReducer&) = delete;
    TReducer& operator=(const TReducer&) = delete;

    // Whether the picture, turned upright, is taller than targetHeight: only then is there a copy.
    static bool IsTaller(const TPictureHeader& picture, int targetHeight);
    // Whether the copy's rows come top to bottom as the stored rows arrive.
    static bool RowsComeInOrder(int orientation) { return TRowStreamResampler::RowsComeInOrder(orientation); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    TRowFormat Format() const { return format_; }
    // The stored pixels the copy is made of, for the decoder to make; the rest may stay unmade.
    TRowRequest Request() const;

    // Where the next stored row goes (its width in the reduction's format).
    uint8_t* RowTarget();
    // The stored row handed out by RowTarget has been written.
    void RowDone();
    // Every stored row has arrived.
    bool Finished() const;

    // How many of the copy's rows, counted from the top, are made: as they come when streamed,
    // otherwise all of them once Finished.
    int RowsMade() const;
    // Row k of the copy (k < RowsMade()): 3 bytes a pixel, blue, green, red, or 4 of inks. Streamed,
    // only rows made since the last stored row are still there, until the next one is taken.
    const uint8_t* Row(int k);

private:
    TRowFormat format_;
    int width_ = 0;
    int height_ = 0;
    bool streamed_ = false;
    TBitmap whole_;  // the copy, when it is held whole
    std::optional<TRowStreamResampler> resampler_;
    std::optional<TInkResampler> inkResampler_;
    std::vector<uint8_t> inkRow_;  // a stored row of inks, then a reduced one
};

}  // namespace kzm
