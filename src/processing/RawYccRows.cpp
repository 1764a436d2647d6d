#include "processing/RawYccRows.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kzm {
namespace {

// The library's fixed-point YCbCr to RGB conversion: 16 fraction bits, each product rounded as the
// library rounds it, and the green sum shifted right arithmetically.
struct ColourTables {
    std::array<int, 256> crToRed{};
    std::array<int, 256> cbToBlue{};
    std::array<int32_t, 256> crToGreen{};
    std::array<int32_t, 256> cbToGreen{};
    ColourTables() {
        constexpr int32_t kHalf = int32_t{1} << 15;
        const auto fix = [](double x) { return static_cast<int32_t>(x * 65536.0 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            crToRed[i] = static_cast<int>((fix(1.40200) * x + kHalf) >> 16);
            cbToBlue[i] = static_cast<int>((fix(1.77200) * x + kHalf) >> 16);
            crToGreen[i] = -fix(0.71414) * x;
            cbToGreen[i] = -fix(0.34414) * x + kHalf;
        }
    }
};

const ColourTables& Tables() {
    static const ColourTables tables;
    return tables;
}

inline uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

}  // namespace

bool RawYccRowsHandle(const jpeg_decompress_struct& cinfo) {
    if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr || cinfo.out_color_space != JCS_EXT_BGR)
        return false;
    if (cinfo.quantize_colors || !cinfo.do_fancy_upsampling || cinfo.CCIR601_sampling) return false;
    if (cinfo.scale_num != cinfo.scale_denom) return false;
    const jpeg_component_info* c = cinfo.comp_info;
    for (int i = 1; i < 3; ++i)
        if (c[i].h_samp_factor != 1 || c[i].v_samp_factor != 1) return false;
    const int h = c[0].h_samp_factor, v = c[0].v_samp_factor;
    const bool layout = (h == 1 && v == 1) || (h == 2 && v == 1) || (h == 2 && v == 2);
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
        samples_[i].resize(rowBytes * static_cast<size_t>(rowsPerRead) * kSlots);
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

namespace {

// One row's sampled pixels for one chroma layout (known at compile time, so the inner loop has no
// layout tests): chroma at full size, halved across, or halved across and down.
template <bool kHalvedAcross, bool kHalvedDown>
void ConvertRow(const uint8_t* luma, const uint8_t* const nearer[2], const uint8_t* const farther[2], int lastChroma,
                const std::vector<int>& columns, int width, uint8_t* bgr) {
    const ColourTables& t = Tables();
    int chroma[2];
    for (const int x : columns) {
        if (x >= width) break;
        if constexpr (!kHalvedAcross) {
            chroma[0] = nearer[0][x];
            chroma[1] = nearer[1][x];
        } else {
            const int cx = x >> 1;
            const bool left = (x & 1) == 0;
            // The neighbour on the far side of the output pixel, repeated at the picture's edges.
            const int nx = left ? (cx > 0 ? cx - 1 : 0) : (cx < lastChroma ? cx + 1 : lastChroma);
            for (int c = 0; c < 2; ++c) {
                if constexpr (!kHalvedDown) {
                    // Across only: 3/4 of the nearer sample, 1/4 of the farther, rounding
                    // alternately down and up.
                    chroma[c] = (3 * nearer[c][cx] + nearer[c][nx] + (left ? 1 : 2)) >> 2;
                } else {
                    // Both ways: the same filter down the columns first, kept at 4 times the
                    // scale, then across.
                    const int here = 3 * nearer[c][cx] + farther[c][cx];
                    const int there = 3 * nearer[c][nx] + farther[c][nx];
                    chroma[c] = (3 * here + there + (left ? 8 : 7)) >> 4;
                }
            }
        }
        const int l = luma[x];
        const auto cb = static_cast<size_t>(chroma[0]), cr = static_cast<size_t>(chroma[1]);
        uint8_t* const out = bgr + 3 * static_cast<ptrdiff_t>(x);
        out[0] = Clamp(l + t.cbToBlue[cb]);
        out[1] = Clamp(l + static_cast<int>((t.cbToGreen[cb] + t.crToGreen[cr]) >> 16));
        out[2] = Clamp(l + t.crToRed[cr]);
    }
}

}  // namespace

void TRawYccRows::Convert(int y, const std::vector<int>& columns, int width, uint8_t* bgr) const {
    const uint8_t* const luma = LumaRow(y);
    // Chroma at the luma row: the same row, or for halved rows the nearer and the farther of the
    // two chroma rows around it (the row above for an even luma row, below for an odd one).
    const int cy = halvedDown_ ? y >> 1 : y;
    const int farRow = halvedDown_ ? ((y & 1) ? cy + 1 : cy - 1) : cy;
    const uint8_t* const nearer[2] = {ChromaRow(1, cy), ChromaRow(2, cy)};
    const uint8_t* const farther[2] = {ChromaRow(1, farRow), ChromaRow(2, farRow)};
    const int lastChroma = chromaWidth_ - 1;
    if (!halvedAcross_)
        ConvertRow<false, false>(luma, nearer, farther, lastChroma, columns, width, bgr);
    else if (!halvedDown_)
        ConvertRow<true, false>(luma, nearer, farther, lastChroma, columns, width, bgr);
    else
        ConvertRow<true, true>(luma, nearer, farther, lastChroma, columns, width, bgr);
}

}  // namespace kzm
