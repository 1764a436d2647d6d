#pragma once
// The pixels of a YCbCr JPEG picture one at a time, from libjpeg's raw component rows (after the
// inverse DCT, before upsampling and colour conversion), with the library's own arithmetic. A
// reduction samples a few per cent of a photograph's pixels; converting only those, instead of
// having the library convert every one, saves a good part of the decoding time, with the same
// bytes for every pixel that is converted.
//
// What is reproduced, as libjpeg-turbo 2.1.5 (Debian 12's libjpeg62-turbo) does it with its
// default "fancy" upsampling (the upsampler jinit_upsampler sets up in jdsample.c):
//   - chroma halved across (4:2:2): h2v1_fancy_upsample, the triangle filter 3/4 nearer + 1/4
//     farther sample, rounding alternately down and up (+1, +2);
//   - chroma halved both ways (4:2:0): h2v2_fancy_upsample, the same filter down the columns at 4
//     times the scale, then across (+8, +7);
//   - chroma rows of one or two samples, which that upsampler widens by repetition instead, are
//     left to the library (RawYccRowsHandle);
//   - colour: build_ycc_rgb_table and ycc_rgb_convert in jdcolor.c (16 fraction bits, each table
//     entry rounded, the green sum shifted arithmetically); the SIMD versions give the same bytes.
// A release that changes any of this shows in the tests that decode the same files both ways
// (tests/fastpaths: every layout, odd sizes, one to five columns, restart markers) and in
// bench/check-outputs.sh, whose expected digests come from the library's own conversion.
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace kzm {

// True for the layouts handled here: three components stored as YCbCr, decoded to blue, green,
// red at full scale, chroma at full size or halved across (4:2:2) or both ways (4:2:0), the
// library's default (fancy) upsampling. Asked after the header is read.
bool RawYccRowsHandle(const jpeg_decompress_struct& cinfo);

// How a YCbCr picture that the sink reads only in part is decoded: by the cost of each way for the
// picture at hand (the default), or always or never by converting the sampled pixels here (for the
// tests and benchmarks that compare both ways).
enum class TSampledConversion { ByCost, Always, Never };
void SetSampledConversion(TSampledConversion choice);

// For a picture RawYccRowsHandle takes, of which the sink reads `share` of the pixels (0 to 1):
// true when converting only those here costs less than the library's converting every pixel of
// every row with its vector code.
bool ConvertOnlySampledPixels(const jpeg_decompress_struct& cinfo, double share);

class TRawYccRows {
public:
    // After jpeg_start_decompress with raw_data_out set.
    explicit TRawYccRows(const jpeg_decompress_struct& cinfo);

    // The component rows to hand jpeg_read_raw_data for iMCU row `index` (read in order).
    JSAMPIMAGE Planes(int index);
    // Luma rows per iMCU row: what one jpeg_read_raw_data call gives.
    int RowsPerRead() const { return lumaRows_; }

    // The columns Convert makes (ascending; those at or beyond `width` are dropped). Where each one
    // takes its chroma from is worked out here, once per picture, so converting a row is a plain
    // loop over this list.
    void SetColumns(const std::vector<int>& columns, int width);

    // The pixels of row y at the columns set as blue, green, red, each at 3 * column in `bgr`. The
    // row's iMCU row, the one before and the one after (when there is one) must have been read.
    void Convert(int y, uint8_t* bgr) const;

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
    std::vector<uint8_t> samples_[3];
    std::vector<JSAMPROW> rowPointers_[kSlots][3];
    JSAMPARRAY planes_[kSlots][3];
};

}  // namespace kzm
