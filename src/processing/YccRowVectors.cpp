#include "processing/YccRowVectors.h"

#include <array>
#include <cstddef>

#include "processing/YccColour.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KZM_YCC_ROW_VECTORS 1
#endif

namespace kzm {
namespace {

using ycc::kCbToBlue;
using ycc::kCbToGreen;
using ycc::kCrToGreen;
using ycc::kCrToRed;
using ycc::kHalf;

// The chroma filter across, on column sums: the library sums each chroma column over the two rows
// around the luma row (3 x nearer + farther) when chroma is halved down; halved across only, the
// column "sum" here is 4 x the sample, so that one formula serves both:
//   left output of a chroma sample:  (3 x its sum + the left neighbour's sum + left rounding) >> 4
//   right output:                    (3 x its sum + the right neighbour's sum + right rounding) >> 4
// with the library's roundings, +1 / +2 across only (here 4 and 8), +8 / +7 both ways.
struct TRounding {
    int16_t left;
    int16_t right;
};
TRounding RoundingFor(const TYccRowChroma& chroma) {
    return chroma.halvedDown ? TRounding{8, 7} : TRounding{4, 8};
}

#if KZM_YCC_ROW_VECTORS

// The pshufb masks that interleave 16 blue, 16 green and 16 red bytes into 48 bytes of pixels:
// for output chunk j (16 bytes) and channel c, the source byte of each output byte, or 0x80 (none).
constexpr std::array<std::array<std::array<int8_t, 16>, 3>, 3> InterleaveMasks() {
    std::array<std::array<std::array<int8_t, 16>, 3>, 3> masks{};
    for (int chunk = 0; chunk < 3; ++chunk)
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 16; ++i) {
                const int k = 16 * chunk + i;
                masks[chunk][channel][i] = static_cast<int8_t>(k % 3 == channel ? k / 3 : 0x80);
            }
    return masks;
}
constexpr auto kInterleave = InterleaveMasks();

// 16 chroma values (int16) for output pixels x .. x + 15, from the column sums around x / 2.
__attribute__((target("avx2"))) inline __m256i HalvedChroma(const int16_t* sums, int x, __m128i left, __m128i right) {
    const int16_t* const s = sums + (x >> 1);
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 1));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
    const __m128i three = _mm_add_epi16(_mm_slli_epi16(here, 1), here);
    const __m128i even = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(three, before), left), 4);
    const __m128i odd = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(three, after), right), 4);
    return _mm256_set_m128i(_mm_unpackhi_epi16(even, odd), _mm_unpacklo_epi16(even, odd));
}

// 16 chroma values (int16) of chroma halved down only: (3 x the nearer row's sample + the farther
// row's + the row's rounding) >> 2.
__attribute__((target("avx2"))) inline __m256i ChromaHalvedDown(const uint8_t* nearer, const uint8_t* farther,
                                                                __m256i rounding) {
    const __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nearer)));
    const __m256i f = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(farther)));
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(n, 1), n), f);
    return _mm256_srai_epi16(_mm256_add_epi16(sum, rounding), 2);
}

// The three colour terms of 8 pixels, in 32 bits as the library computes them.
__attribute__((target("avx2"))) inline void Terms(__m256i cb, __m256i cr, __m256i& blue, __m256i& green,
                                                  __m256i& red) {
    const __m256i half = _mm256_set1_epi32(kHalf);
    blue = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cb, _mm256_set1_epi32(kCbToBlue)), half), 16);
    green = _mm256_srai_epi32(_mm256_sub_epi32(_mm256_sub_epi32(half, _mm256_mullo_epi32(cb, _mm256_set1_epi32(kCbToGreen))),
                                               _mm256_mullo_epi32(cr, _mm256_set1_epi32(kCrToGreen))),
                              16);
    red = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cr, _mm256_set1_epi32(kCrToRed)), half), 16);
}

// Two vectors of 8 int32 to one of 16 int16, in order (the packing works within 128-bit halves).
__attribute__((target("avx2"))) inline __m256i Narrow(__m256i low, __m256i high) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

// 16 pixels: luma and chroma (int16, chroma not yet centred) to 48 bytes of blue, green, red.
__attribute__((target("avx2"))) inline void SixteenPixels(__m256i y, __m256i cb, __m256i cr, uint8_t* out) {
    const __m256i centre = _mm256_set1_epi16(128);
    cb = _mm256_sub_epi16(cb, centre);
    cr = _mm256_sub_epi16(cr, centre);
    __m256i blue[2], green[2], red[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i cbHalf = half ? _mm256_extracti128_si256(cb, 1) : _mm256_castsi256_si128(cb);
        const __m128i crHalf = half ? _mm256_extracti128_si256(cr, 1) : _mm256_castsi256_si128(cr);
        Terms(_mm256_cvtepi16_epi32(cbHalf), _mm256_cvtepi16_epi32(crHalf), blue[half], green[half], red[half]);
    }
    // Luma plus each term stays within 16 bits; packing to bytes with unsigned saturation is the
    // library's clamp to 0..255.
    const __m256i b = _mm256_add_epi16(y, Narrow(blue[0], blue[1]));
    const __m256i g = _mm256_add_epi16(y, Narrow(green[0], green[1]));
    const __m256i r = _mm256_add_epi16(y, Narrow(red[0], red[1]));
    const __m256i bg = _mm256_permute4x64_epi64(_mm256_packus_epi16(b, g), 0xD8);
    const __m256i rr = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0xD8);
    const __m128i channels[3] = {_mm256_castsi256_si128(bg), _mm256_extracti128_si256(bg, 1), _mm256_castsi256_si128(rr)};
    for (int chunk = 0; chunk < 3; ++chunk) {
        __m128i bytes = _mm_setzero_si128();
        for (int channel = 0; channel < 3; ++channel) {
            const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave[chunk][channel].data()));
            bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(channels[channel], mask));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * chunk), bytes);
    }
}

// The column sums of one chroma component (see TRounding), with the picture's first and last sum
// repeated beyond its edges (sums[-1], sums[width]).
__attribute__((target("avx2"))) void ColumnSums(const uint8_t* nearer, const uint8_t* farther, bool halvedDown, int width,
                                                int16_t* sums) {
    for (int c = 0; c < width; c += 16) {
        const __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nearer + c)));
        __m256i sum;
        if (halvedDown) {
            const __m256i f = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(farther + c)));
            sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(n, 1), n), f);
        } else {
            sum = _mm256_slli_epi16(n, 2);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + c), sum);
    }
    sums[-1] = sums[0];
    sums[width] = sums[width - 1];
}

__attribute__((target("avx2"))) void ConvertRowAvx2(const uint8_t* luma, const TYccRowChroma& chroma, int width,
                                                    int16_t* scratch, uint8_t* bgr) {
    // Room for one sum before the first and the vector's overrun after the last.
    const size_t stride = static_cast<size_t>(chroma.width) + 48;
    int16_t* const cbSums = scratch + 16;
    int16_t* const crSums = scratch + 16 + stride;
    const TRounding rounding = RoundingFor(chroma);
    if (chroma.halvedAcross) {
        ColumnSums(chroma.cbNearer, chroma.cbFarther, chroma.halvedDown, chroma.width, cbSums);
        ColumnSums(chroma.crNearer, chroma.crFarther, chroma.halvedDown, chroma.width, crSums);
    }
    const __m128i left = _mm_set1_epi16(rounding.left);
    const __m128i right = _mm_set1_epi16(rounding.right);
    const __m256i down = _mm256_set1_epi16(chroma.downRounding);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x)));
        __m256i cb, cr;
        if (chroma.halvedAcross) {
            cb = HalvedChroma(cbSums, x, left, right);
            cr = HalvedChroma(crSums, x, left, right);
        } else if (chroma.halvedDown) {
            cb = ChromaHalvedDown(chroma.cbNearer + x, chroma.cbFarther + x, down);
            cr = ChromaHalvedDown(chroma.crNearer + x, chroma.crFarther + x, down);
        } else {
            cb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma.cbNearer + x)));
            cr = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma.crNearer + x)));
        }
        SixteenPixels(y, cb, cr, bgr + 3 * static_cast<ptrdiff_t>(x));
    }
    // The last pixels, fewer than 16, one at a time with the same sums.
    for (; x < width; ++x) {
        int32_t cb, cr;
        if (chroma.halvedAcross) {
            const int c = x >> 1;
            const bool leftPixel = (x & 1) == 0;
            const int neighbour = leftPixel ? c - 1 : c + 1;
            const int32_t r = leftPixel ? rounding.left : rounding.right;
            cb = (3 * cbSums[c] + cbSums[neighbour] + r) >> 4;
            cr = (3 * crSums[c] + crSums[neighbour] + r) >> 4;
        } else if (chroma.halvedDown) {
            cb = (3 * chroma.cbNearer[x] + chroma.cbFarther[x] + chroma.downRounding) >> 2;
            cr = (3 * chroma.crNearer[x] + chroma.crFarther[x] + chroma.downRounding) >> 2;
        } else {
            cb = chroma.cbNearer[x];
            cr = chroma.crNearer[x];
        }
        ycc::PixelToBgr(luma[x], cb, cr, bgr + 3 * static_cast<ptrdiff_t>(x));
    }
}

#endif  // KZM_YCC_ROW_VECTORS

}  // namespace

bool YccRowVectorsAvailable() {
#if KZM_YCC_ROW_VECTORS
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

void ConvertYccRow(const uint8_t* luma, const TYccRowChroma& chroma, int width, int16_t* scratch, uint8_t* bgr) {
#if KZM_YCC_ROW_VECTORS
    ConvertRowAvx2(luma, chroma, width, scratch, bgr);
#else
    (void)luma, (void)chroma, (void)width, (void)scratch, (void)bgr;
#endif
}

}  // namespace kzm
