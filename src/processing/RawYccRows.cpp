#include "processing/RawYccRows.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "processing/YccColour.h"
#include "processing/YccRowVectors.h"

namespace kzm {
namespace {

// What making one pixel costs each way (see ChooseYccConversion), as a multiple of what the
// library's vector code spends on each pixel of the picture (upsampling and conversion): measured
// with the micro-benchmarks (DecodeResample*/, bench/compare.sh) on 1-24 MP photographs of every
// layout. The whole-row conversion breaks even with the library where the sink reads about 70 %
// of the rows; converting sampled pixels one at a time, where it reads under about 8 % of the
// pixels.
constexpr double kWholeRowPixel = 0.7;
constexpr double kSampledPixelFull = 11.0;
constexpr double kSampledPixelHalvedAcross = 13.0;
constexpr double kSampledPixelHalvedBoth = 16.0;

// The way forced by SetYccConversion, as a number: -1 for none.
std::atomic<int> forcedConversion{-1};

}  // namespace

void SetYccConversion(std::optional<TYccConversion> forced) {
    forcedConversion = forced ? static_cast<int>(*forced) : -1;
}

TYccConversion ChooseYccConversion(const jpeg_decompress_struct& cinfo, double rowShare, double columnShare) {
    const int forced = forcedConversion.load();
    if (forced >= 0) {
        const auto conversion = static_cast<TYccConversion>(forced);
        return conversion == TYccConversion::WholeRows && !YccRowVectorsAvailable() ? TYccConversion::SampledPixels
                                                                                     : conversion;
    }
    const bool halvedAcross = cinfo.comp_info[0].h_samp_factor == 2;
    const bool halvedDown = cinfo.comp_info[0].v_samp_factor == 2;
    constexpr double library = 1.0;
    // Chroma halved down only is a filter like 4:2:2's, down the columns instead of across.
    const double sampled = rowShare * columnShare *
                           (halvedAcross && halvedDown  ? kSampledPixelHalvedBoth
                            : halvedAcross || halvedDown ? kSampledPixelHalvedAcross
                                                         : kSampledPixelFull);
    const double wholeRows = YccRowVectorsAvailable() ? rowShare * kWholeRowPixel : sampled;
    if (library <= sampled && library <= wholeRows) return TYccConversion::LibraryRows;
    return wholeRows < sampled ? TYccConversion::WholeRows : TYccConversion::SampledPixels;
}

bool RawYccRowsHandle(const jpeg_decompress_struct& cinfo) {
    if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr || cinfo.out_color_space != JCS_EXT_BGR)
        return false;
    if (cinfo.quantize_colors || !cinfo.do_fancy_upsampling || cinfo.CCIR601_sampling) return false;
    if (cinfo.scale_num != cinfo.scale_denom) return false;
    const jpeg_component_info* c = cinfo.comp_info;
    for (int i = 1; i < 3; ++i)
        if (c[i].h_samp_factor != 1 || c[i].v_samp_factor != 1) return false;
    const int h = c[0].h_samp_factor, v = c[0].v_samp_factor;
    const bool layout = (h == 1 && v == 1) || (h == 2 && v == 1) || (h == 2 && v == 2) || (h == 1 && v == 2);
    // Chroma rows of one or two samples the library widens by repeating each sample, not by its
    // triangle filter: those pictures are left to it.
    if (h == 2 && c[1].downsampled_width <= 2) return false;
    return layout && cinfo.max_h_samp_factor == h && cinfo.max_v_samp_factor == v;
}

TRawYccRows::TRawYccRows(const jpeg_decompress_struct& cinfo) {
    const jpeg_component_info* c = cinfo.comp_info;
    halvedAcross_ = c[0].h_samp_factor == 2 ? 1 : 0;
    halvedDown_ = c[0].v_samp_factor == 2 ? 1 : 0;
    lumaRows_ = c[0].v_samp_factor * DCTSIZE;
    chromaWidth_ = static_cast<int>(c[1].downsampled_width);
    chromaHeight_ = static_cast<int>(c[1].downsampled_height);
    for (int i = 0; i < 3; ++i) {
        // Rows as wide as the component's blocks, as many per read as it has sample rows.
        const size_t rowBytes = static_cast<size_t>(c[i].width_in_blocks) * DCTSIZE;
        const int rowsPerRead = c[i].v_samp_factor * DCTSIZE;
        // The whole-row conversion reads up to 32 bytes beyond a row.
        samples_[i].resize(rowBytes * static_cast<size_t>(rowsPerRead) * kSlots + 64);
        for (int slot = 0; slot < kSlots; ++slot) {
            auto& pointers = rowPointers_[slot][i];
            pointers.resize(static_cast<size_t>(rowsPerRead));
            for (int r = 0; r < rowsPerRead; ++r)
                pointers[static_cast<size_t>(r)] =
                    samples_[i].data() + (static_cast<size_t>(slot) * rowsPerRead + r) * rowBytes;
            planes_[slot][i] = pointers.data();
        }
    }
}

JSAMPIMAGE TRawYccRows::Planes(int index) { return planes_[index % kSlots]; }

const uint8_t* TRawYccRows::LumaRow(int y) const { return planes_[(y / lumaRows_) % kSlots][0][y % lumaRows_]; }

const uint8_t* TRawYccRows::ChromaRow(int component, int row) const {
    // Beyond the top and the bottom the library repeats the picture's first and last real row.
    row = std::clamp(row, 0, chromaHeight_ - 1);
    return planes_[(row / DCTSIZE) % kSlots][component][row % DCTSIZE];
}

void TRawYccRows::SetColumns(const std::vector<int>& columns, int width, TYccConversion conversion) {
    width_ = width;
    wholeRows_ = conversion == TYccConversion::WholeRows && YccRowVectorsAvailable();
    if (wholeRows_) {
        scratch_.assign(2 * (static_cast<size_t>(chromaWidth_) + 48), 0);
        return;
    }
    lumaColumns_.clear();
    nearerColumns_.clear();
    fartherColumns_.clear();
    rounding_.clear();
    const int lastChroma = chromaWidth_ - 1;
    for (const int x : columns) {
        if (x >= width) break;
        lumaColumns_.push_back(x);
        if (!halvedAcross_) continue;
        const int cx = x >> 1;
        const bool left = (x & 1) == 0;
        // The neighbour on the far side of the output pixel, repeated at the picture's edges.
        nearerColumns_.push_back(cx);
        fartherColumns_.push_back(left ? (cx > 0 ? cx - 1 : 0) : (cx < lastChroma ? cx + 1 : lastChroma));
        // The triangle filter rounds alternately down and up: across only +1 and +2, both ways
        // (at 16 times the scale) +8 and +7.
        rounding_.push_back(halvedDown_ ? (left ? 8 : 7) : (left ? 1 : 2));
    }
}

namespace {

// The planned columns of one row, for one chroma layout (known at compile time, so the loop has no
// layout tests): chroma at full size, halved across, halved across and down, or halved down only.
// downRounding: for chroma halved down only, the filter's rounding of this row (+1 for a luma row
// whose farther chroma row is above it, +2 below: h1v2_fancy_upsample).
template <bool kHalvedAcross, bool kHalvedDown>
void ConvertRow(const uint8_t* luma, const uint8_t* const nearer[2], const uint8_t* const farther[2],
                const int32_t* lumaColumns, const int32_t* nearerColumns, const int32_t* fartherColumns,
                const int32_t* rounding, int32_t downRounding, size_t count, uint8_t* bgr) {
    const uint8_t* const cbNear = nearer[0];
    const uint8_t* const crNear = nearer[1];
    const uint8_t* const cbFar = farther[0];
    const uint8_t* const crFar = farther[1];
    for (size_t i = 0; i < count; ++i) {
        const int32_t x = lumaColumns[i];
        int32_t cb, cr;
        if constexpr (!kHalvedAcross && !kHalvedDown) {
            cb = cbNear[x];
            cr = crNear[x];
        } else if constexpr (!kHalvedAcross) {
            // Down only: 3/4 of the nearer row's sample, 1/4 of the farther row's.
            cb = (3 * cbNear[x] + cbFar[x] + downRounding) >> 2;
            cr = (3 * crNear[x] + crFar[x] + downRounding) >> 2;
        } else {
            const int32_t cx = nearerColumns[i], nx = fartherColumns[i], r = rounding[i];
            if constexpr (!kHalvedDown) {
                // Across only: 3/4 of the nearer sample, 1/4 of the farther.
                cb = (3 * cbNear[cx] + cbNear[nx] + r) >> 2;
                cr = (3 * crNear[cx] + crNear[nx] + r) >> 2;
            } else {
                // Both ways: the same filter down the columns first, kept at 4 times the scale,
                // then across.
                const int32_t cbHere = 3 * cbNear[cx] + cbFar[cx], cbThere = 3 * cbNear[nx] + cbFar[nx];
                const int32_t crHere = 3 * crNear[cx] + crFar[cx], crThere = 3 * crNear[nx] + crFar[nx];
                cb = (3 * cbHere + cbThere + r) >> 4;
                cr = (3 * crHere + crThere + r) >> 4;
            }
        }
        ycc::PixelToBgr(luma[x], cb, cr, bgr + 3 * static_cast<ptrdiff_t>(x));
    }
}

}  // namespace

void TRawYccRows::Convert(int y, uint8_t* bgr) {
    const uint8_t* const luma = LumaRow(y);
    // Chroma at the luma row: the same row, or for halved rows the nearer and the farther of the
    // two chroma rows around it (the row above for an even luma row, below for an odd one).
    const int cy = halvedDown_ ? y >> 1 : y;
    const int farRow = halvedDown_ ? ((y & 1) ? cy + 1 : cy - 1) : cy;
    const uint8_t* const nearer[2] = {ChromaRow(1, cy), ChromaRow(2, cy)};
    const uint8_t* const farther[2] = {ChromaRow(1, farRow), ChromaRow(2, farRow)};
    const int32_t downRounding = (y & 1) ? 2 : 1;
    if (wholeRows_) {
        const TYccRowChroma chroma{nearer[0], nearer[1],         farther[0],        farther[1],
                                   chromaWidth_, halvedAcross_ != 0, halvedDown_ != 0, static_cast<int16_t>(downRounding)};
        ConvertYccRow(luma, chroma, width_, scratch_.data(), bgr);
        return;
    }
    const size_t count = lumaColumns_.size();
    const int32_t* const columns = lumaColumns_.data();
    if (!halvedAcross_ && !halvedDown_)
        ConvertRow<false, false>(luma, nearer, farther, columns, nullptr, nullptr, nullptr, 0, count, bgr);
    else if (!halvedAcross_)
        ConvertRow<false, true>(luma, nearer, farther, columns, nullptr, nullptr, nullptr, downRounding, count, bgr);
    else if (!halvedDown_)
        ConvertRow<true, false>(luma, nearer, farther, columns, nearerColumns_.data(), fartherColumns_.data(),
                                rounding_.data(), 0, count, bgr);
    else
        ConvertRow<true, true>(luma, nearer, farther, columns, nearerColumns_.data(), fartherColumns_.data(),
                               rounding_.data(), 0, count, bgr);
}

}  // namespace kzm
