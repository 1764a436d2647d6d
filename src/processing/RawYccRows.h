#pragma once
// The pixels of a YCbCr JPEG picture made from libjpeg's raw component rows (after the inverse DCT,
// before upsampling and colour conversion), with the library's own arithmetic: only the pixels a
// reduction samples, one at a time, or every pixel of the rows it samples, 16 at a time
// (YccRowVectors.h). A reduction of a large photograph reads a few per cent of its pixels and
// under a third of its rows; making only those, instead of having the library convert every pixel
// of every row, saves a good part of the decoding time, with the same bytes for every pixel made.
// For a small photograph, whose reduction reads most rows, the library's own conversion is as
// quick or quicker; ChooseYccConversion picks per picture.
//
// What is reproduced, as libjpeg-turbo 2.1.5 (Debian 12's libjpeg62-turbo) does it with its
// default "fancy" upsampling (the upsampler jinit_upsampler sets up in jdsample.c):
//   - chroma halved across (4:2:2): h2v1_fancy_upsample, the triangle filter 3/4 nearer + 1/4
//     farther sample, rounding alternately down and up (+1, +2);
//   - chroma halved both ways (4:2:0): h2v2_fancy_upsample, the same filter down the columns at 4
//     times the scale, then across (+8, +7);
//   - chroma halved down only (4:4:0, as a camera's 4:2:2 photograph turned losslessly gives):
//     h1v2_fancy_upsample, the filter down the columns, rounding +1 for a luma row whose farther
//     chroma row is above it and +2 below;
//   - chroma rows of one or two samples, which that upsampler widens by repetition instead, are
//     left to the library (RawYccRowsHandle);
//   - colour: build_ycc_rgb_table and ycc_rgb_convert in jdcolor.c (16 fraction bits, each table
//     entry rounded, the green sum shifted arithmetically); the SIMD versions give the same bytes.
// A release that changes any of this shows in the tests that decode the same files every way
// (tests/fastpaths: every layout, odd sizes, one to five columns, restart markers, noise that
// overshoots, widths around the 16-pixel steps) and in
// bench/check-outputs.sh, whose expected digests come from the library's own conversion.
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace kzm {

// True for the layouts handled here: three components stored as YCbCr, decoded to blue, green,
// red at full scale, chroma at full size or halved across (4:2:2), both ways (4:2:0) or down
// (4:4:0), the library's default (fancy) upsampling. Asked after the header is read.
bool RawYccRowsHandle(const jpeg_decompress_struct& cinfo);

// How the pixels of a YCbCr picture that the sink reads only in part are made:
//   LibraryRows    the library upsamples and converts every pixel of every row (its vector code);
//   SampledPixels  here, only the pixels the sink reads, one at a time;
//   WholeRows      here, every pixel of the rows the sink reads, 16 at a time (YccRowVectors.h),
//                  where the processor can (otherwise SampledPixels).
enum class TYccConversion { LibraryRows, SampledPixels, WholeRows };

// The cheapest way for a picture RawYccRowsHandle takes, of whose rows the sink reads `rowShare`
// (0 to 1) and of the columns in them `columnShare`, by measured costs; or the way set with
// SetYccConversion, for the tests and benchmarks that compare them.
TYccConversion ChooseYccConversion(const jpeg_decompress_struct& cinfo, double rowShare, double columnShare);
void SetYccConversion(std::optional<TYccConversion> forced);

class TRawYccRows {
public:
    // After jpeg_start_decompress with raw_data_out set.
    explicit TRawYccRows(const jpeg_decompress_struct& cinfo);

    // The component rows to hand jpeg_read_raw_data for iMCU row `index` (read in order).
    JSAMPIMAGE Planes(int index);
    // Luma rows per iMCU row: what one jpeg_read_raw_data call gives.
    int RowsPerRead() const { return lumaRows_; }

    // What Convert makes of a row of `width` pixels: every pixel (WholeRows), or the pixels at the
    // given columns (ascending; those at or beyond `width` are dropped). Where each column takes its
    // chroma from is worked out here, once per picture, so converting a row is a plain loop.
    void SetColumns(const std::vector<int>& columns, int width, TYccConversion conversion);

    // Row y's pixels (those set) as blue, green, red, each at 3 * column in `bgr`. The row's iMCU
    // row, the one before and the one after (when there is one) must have been read.
    void Convert(int y, uint8_t* bgr);

private:
    const uint8_t* LumaRow(int y) const;
    const uint8_t* ChromaRow(int component, int row) const;  // row clamped to the picture

    static constexpr int kSlots = 3;  // iMCU rows held: the one converted and its two neighbours
    int lumaRows_;
    int halvedAcross_;  // 1 when chroma has half the columns
    int halvedDown_;    // 1 when chroma has half the rows
    int chromaWidth_;
    int chromaHeight_;
    // Per column converted: its luma column, the nearer chroma column, the farther one (the
    // neighbour on the far side of the pixel's centre) and the filter's rounding term.
    std::vector<int32_t> lumaColumns_;
    std::vector<int32_t> nearerColumns_;
    std::vector<int32_t> fartherColumns_;
    std::vector<int32_t> rounding_;
    bool wholeRows_ = false;
    int width_ = 0;
    std::vector<int16_t> scratch_;  // the chroma column sums of a whole row
    std::vector<uint8_t> samples_[3];
    std::vector<JSAMPROW> rowPointers_[kSlots][3];
    JSAMPARRAY planes_[kSlots][3];
};

}  // namespace kzm
