#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Deflate.h"

namespace kzm::tools {
namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const std::string& type, const std::vector<uint8_t>& data) {
    PutBigEndian(out, uint32_t(data.size()));
    const size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out.data() + typeStart, out.size() - typeStart));
}

// PNG's five row filters (0 none, 1 sub, 2 up, 3 average, 4 Paeth) on the row `row` of
// `stride` bytes, `previous` the row above (zeros above the first), `bpp` bytes per pixel.
void FilterRow(int filter, const uint8_t* row, const uint8_t* previous, size_t stride, size_t bpp,
               std::vector<uint8_t>& out) {
    out.push_back(uint8_t(filter));
    for (size_t i = 0; i < stride; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = previous[i];
        const int upLeft = i >= bpp ? previous[i - bpp] : 0;
        int predictor = 0;
        switch (filter) {
            case 1: predictor = left; break;
            case 2: predictor = up; break;
            case 3: predictor = (left + up) / 2; break;
            case 4: {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: break;
        }
        out.push_back(uint8_t(row[i] - predictor));
    }
}

// The rows with one filter for all (0-4), or with the filter that leaves the smallest sum of
// magnitudes chosen for each row (5), the usual guess at what compresses best.
std::vector<uint8_t> FilteredRows(const std::vector<uint8_t>& pixels, size_t stride, size_t bpp, int strategy) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> zeros(stride, 0);
    std::vector<uint8_t> candidate;
    for (size_t start = 0; start < pixels.size(); start += stride) {
        const uint8_t* previous = start == 0 ? zeros.data() : pixels.data() + start - stride;
        if (strategy < 5) {
            FilterRow(strategy, pixels.data() + start, previous, stride, bpp, out);
            continue;
        }
        uint64_t bestSum = UINT64_MAX;
        std::vector<uint8_t> best;
        for (int filter = 0; filter < 5; ++filter) {
            candidate.clear();
            FilterRow(filter, pixels.data() + start, previous, stride, bpp, candidate);
            uint64_t sum = 0;
            for (size_t i = 1; i < candidate.size(); ++i) sum += uint64_t(std::min(candidate[i], uint8_t(256 - candidate[i])));
            if (sum < bestSum) {
                bestSum = sum;
                best = candidate;
            }
        }
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

// The whole file; alpha on: colour type 6 with `transparent` pixels at alpha 0.
std::vector<uint8_t> Encode(const RgbImage& image, bool alpha, uint32_t transparent) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, uint32_t(image.Width()));
    PutBigEndian(header, uint32_t(image.Height()));
    // 8 bits, truecolour (with alpha or without), deflate, adaptive filtering, no interlace
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    PutChunk(out, "IHDR", header);

    std::vector<uint8_t> pixels;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t colour = image.At(x, y);
            if (alpha && colour == transparent) {
                pixels.insert(pixels.end(), {0, 0, 0, 0});
                continue;
            }
            pixels.insert(pixels.end(), {RgbImage::Red(colour), RgbImage::Green(colour), RgbImage::Blue(colour)});
            if (alpha) pixels.push_back(0xFF);
        }
    }
    // Which filtering compresses best depends on the picture: every way is tried and the smallest
    // kept (the first of equals).
    const size_t bpp = alpha ? 4 : 3;
    std::vector<uint8_t> smallest;
    for (int strategy = 0; strategy <= 5; ++strategy) {
        std::vector<uint8_t> compressed = CompressZlib(FilteredRows(pixels, size_t(image.Width()) * bpp, bpp, strategy));
        if (smallest.empty() || compressed.size() < smallest.size()) smallest = std::move(compressed);
    }
    PutChunk(out, "IDAT", smallest);
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image) { return Encode(image, false, 0); }

std::vector<uint8_t> EncodePngWithTransparency(const RgbImage& image, uint32_t transparent) {
    return Encode(image, true, transparent);
}

}  // namespace kzm::tools
