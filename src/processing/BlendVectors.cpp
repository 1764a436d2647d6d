/*
 * Blends four neighbouring stored pixels into each destination pixel with 16-bit fixed-point
 * weights. BlendPixels hands a run to BlendAvx2, which gathers and weighs eight pixels per round
 * and leaves the remainder to BlendOne. Both paths must round identically, or a pixel's bytes
 * would depend on its position in the run. BlendPixels does not test the processor itself, so
 * callers ask BlendVectorsAvailable first.
 */
#include "processing/BlendVectors.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define KZM_BLEND_VECTORS 1
#endif

namespace kzm {
namespace {

// One destination pixel as the resampler makes it (the weights of the two stored rows sum to
// 65537; the weight of the second pixel along a row is its share of its row's weight, rounded).
inline void BlendOne(const uint8_t* ul, const uint8_t* ur, const uint8_t* ll, const uint8_t* lr, uint32_t fx,
                     uint32_t fy, uint8_t* out) {
    // With fx = 32768 and fy = 0 the weights are wU = 65536, wL = 1, wUR = wUL = 32768, wLR = 1
    // and wLL = 0. Upper pixels of 100 and 200 then give 150. The total of 65537 cannot overflow a
    // byte: 255 * 65537 >> 16 is still 255.
    const uint32_t wU = 65536 - fy;
    const uint32_t wL = fy + 1;
    const uint32_t wUR = (fx * wU + 32768u) >> 16;
    const uint32_t wUL = wU - wUR;
    const uint32_t wLR = (fx * wL + 32768u) >> 16;
    const uint32_t wLL = wL - wLR;
    for (int b = 0; b < 3; ++b)
        out[b] = static_cast<uint8_t>((ul[b] * wUL + ur[b] * wUR + ll[b] * wLL + lr[b] * wLR) >> 16);
}

#if KZM_BLEND_VECTORS

// Byte b of each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i Channel(__m256i pixels, int b) {
    return _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * b), _mm256_set1_epi32(0xFF));
}

// The target attribute enables AVX2 for this function alone, so the rest of the program still runs
// on processors without it.
__attribute__((target("avx2"))) void BlendAvx2(const uint8_t* rowA, const uint8_t* rowB, const TBlendSamples& samples,
                                               int count, uint32_t otherFraction, bool swapped, uint8_t* out,
                                               ptrdiff_t outStep) {
    const auto* a = reinterpret_cast<const int*>(rowA);
    const auto* b = reinterpret_cast<const int*>(rowB);
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i full = _mm256_set1_epi32(65536);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i other = _mm256_set1_epi32(static_cast<int>(otherFraction));
    // Packs the blue, green, red of four 32-bit pixels into the first 12 bytes of each half.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                          10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples.first + i));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples.second + i));
        const __m256i fraction = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples.fraction + i));
        __m256i ul, ur, ll, lr, fx, fy;
        if (!swapped) {
            // The scale of 1 makes the offsets plain bytes. Each gather loads four bytes for a
            // three-byte pixel, which is why the rows must be readable past their last pixel; the
            // extra byte is never blended.
            ul = _mm256_i32gather_epi32(a, first, 1);
            ur = _mm256_i32gather_epi32(a, second, 1);
            ll = _mm256_i32gather_epi32(b, first, 1);
            lr = _mm256_i32gather_epi32(b, second, 1);
            fx = fraction;
            fy = other;
        } else {
            // In a sideways picture the samples run down the column, so `second` is the lower
            // neighbour and rowB the right one. The two fractions change roles along with the
            // corners.
            ul = _mm256_i32gather_epi32(a, first, 1);
            ur = _mm256_i32gather_epi32(b, first, 1);
            ll = _mm256_i32gather_epi32(a, second, 1);
            lr = _mm256_i32gather_epi32(b, second, 1);
            fx = other;
            fy = fraction;
        }
        // The products stay below 2^32 and are taken as unsigned, as in the scalar code.
        const __m256i wU = _mm256_sub_epi32(full, fy);
        const __m256i wL = _mm256_add_epi32(fy, one);
        // The largest product, 65535 * 65536 plus the half, is 4294934528, just under 2^32. It
        // does not fit a signed lane, so the shift has to be the logical one. Since fx is below
        // 65536, the rounded share never exceeds wU and the subtraction below cannot go negative.
        const __m256i wUR = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, wU), half), 16);
        const __m256i wUL = _mm256_sub_epi32(wU, wUR);
        const __m256i wLR = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, wL), half), 16);
        const __m256i wLL = _mm256_sub_epi32(wL, wLR);
        __m256i pixels = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const __m256i sum = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(Channel(ul, c), wUL), _mm256_mullo_epi32(Channel(ur, c), wUR)),
                _mm256_add_epi32(_mm256_mullo_epi32(Channel(ll, c), wLL), _mm256_mullo_epi32(Channel(lr, c), wLR)));
            // Each blended channel returns to the byte it came from, leaving the top byte of the
            // lane zero.
            pixels = _mm256_or_si256(pixels, _mm256_slli_epi32(_mm256_srli_epi32(sum, 16), 8 * c));
        }
        uint8_t* const target = out + static_cast<ptrdiff_t>(i) * outStep;
        if (outStep == 3) {
            // The shuffle works within each 128-bit half, so the 24 result bytes lie in two groups
            // of 12. Each group is stored as 8 + 4 bytes, which writes exactly eight pixels and
            // nothing after them; a full 16-byte store would overwrite bytes beyond the run.
            const __m256i packed = _mm256_shuffle_epi8(pixels, pack);
            const __m128i low = _mm256_castsi256_si128(packed);
            const __m128i high = _mm256_extracti128_si256(packed, 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(target), low);
            const int lowRest = _mm_extract_epi32(low, 2);
            std::memcpy(target + 8, &lowRest, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 12), high);
            const int highRest = _mm_extract_epi32(high, 2);
            std::memcpy(target + 20, &highRest, 4);
        } else {
            // With any other step the pixels are not adjacent, so each is copied separately. Three
            // bytes are copied, not four, to leave the byte after each pixel untouched.
            alignas(32) uint32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), pixels);
            for (int j = 0; j < 8; ++j) std::memcpy(target + j * outStep, &lanes[j], 3);
        }
    }
    // Takes the last count % 8 pixels, so a run of 19 has 16 done above and 3 here. When swapped,
    // q and r trade places to match the corner order of the gathers.
    for (; i < count; ++i) {
        const uint8_t* const p = rowA + samples.first[i];
        const uint8_t* const q = rowA + samples.second[i];
        const uint8_t* const r = rowB + samples.first[i];
        const uint8_t* const s = rowB + samples.second[i];
        uint8_t* const target = out + static_cast<ptrdiff_t>(i) * outStep;
        if (!swapped)
            BlendOne(p, q, r, s, samples.fraction[i], otherFraction, target);
        else
            BlendOne(p, r, q, s, otherFraction, samples.fraction[i], target);
    }
}

#endif  // KZM_BLEND_VECTORS

}  // namespace

bool BlendVectorsAvailable() {
#if KZM_BLEND_VECTORS
    // The processor is asked once; later calls return the stored answer.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

void BlendPixels(const uint8_t* rowA, const uint8_t* rowB, const TBlendSamples& samples, int count,
                 uint32_t otherFraction, bool swapped, uint8_t* out, ptrdiff_t outStep) {
#if KZM_BLEND_VECTORS
    BlendAvx2(rowA, rowB, samples, count, otherFraction, swapped, out, outStep);
#else
    (void)rowA, (void)rowB, (void)samples, (void)count, (void)otherFraction, (void)swapped, (void)out, (void)outStep;
#endif
}

}  // namespace kzm
