#pragma once
// The resampler's blend of four stored pixels into one destination pixel (Resampler.cpp,
// BlendPixel), 8 destination pixels at a time with the processor's 256-bit integer instructions
// (AVX2): the same 32-bit integer arithmetic, so the same bytes, in a fraction of the time.
#include <cstddef>
#include <cstdint>

namespace kzm {

// True when this processor has the instructions (and this build the code) for BlendPixels.
bool BlendVectorsAvailable();

// Where each destination pixel of a run samples its two stored rows: the byte offsets of the first
// and second stored pixel along them, and the fraction (16 bits) of the way from the first to the
// second.
struct TBlendSamples {
    const int32_t* first;
    const int32_t* second;
    const uint32_t* fraction;
};

// Makes `count` destination pixels, each `outStep` bytes after the one before, from two stored
// rows that may each be read up to 4 bytes beyond their last pixel. Along a destination row
// (swapped false) `rowA` is the upper stored row and `rowB` the lower one, the samples run across
// them and `otherFraction` is the fraction down; for a picture stored sideways (swapped true)
// `rowA` holds the left neighbours and `rowB` the right ones, the samples run down the destination
// column and `otherFraction` is the fraction across. Only when BlendVectorsAvailable().
void BlendPixels(const uint8_t* rowA, const uint8_t* rowB, const TBlendSamples& samples, int count,
                 uint32_t otherFraction, bool swapped, uint8_t* out, ptrdiff_t outStep);

}  // namespace kzm
