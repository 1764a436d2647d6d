#include "GifWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace kzm::tools {
namespace {

constexpr int kTableEntries = 16;
constexpr int kMinimumCodeSize = 4;  // log2 of the table size
constexpr int kMaximumCodeSize = 12;

void PutWord(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// Packs variable-width codes least significant bit first.
class CodeWriter {
public:
    void Put(int code, int size) {
        accumulator_ |= uint32_t(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            bytes_.push_back(uint8_t(accumulator_));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    std::vector<uint8_t> Finish() {
        if (bits_ > 0) bytes_.push_back(uint8_t(accumulator_));
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint32_t accumulator_ = 0;
    int bits_ = 0;
};

// Plain LZW as the GIF format defines it. The pictures here are small enough that the code table
// never fills, so no second clear code is needed; larger ones are refused rather than mis-encoded.
std::vector<uint8_t> CompressIndices(const std::vector<uint8_t>& indices) {
    const int clearCode = 1 << kMinimumCodeSize;
    const int endCode = clearCode + 1;
    int nextCode = endCode + 1;
    int codeSize = kMinimumCodeSize + 1;
    std::map<std::pair<int, uint8_t>, int> table;
    CodeWriter writer;

    // After a data code is written the decoder adds the entry nextCode - 1 and widens its codes
    // once nextCode reaches the current limit; the encoder follows it step by step.
    auto putData = [&](int code) {
        writer.Put(code, codeSize);
        if (nextCode == (1 << codeSize) && codeSize < kMaximumCodeSize) ++codeSize;
    };

    writer.Put(clearCode, codeSize);
    int prefix = indices.front();
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint8_t index = indices[i];
        const auto found = table.find({prefix, index});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        putData(prefix);
        if (nextCode >= (1 << kMaximumCodeSize) - 1) throw std::length_error("picture too large for this GIF encoder");
        table.emplace(std::make_pair(prefix, index), nextCode++);
        prefix = index;
    }
    putData(prefix);
    writer.Put(endCode, codeSize);
    return writer.Finish();
}

}  // namespace

std::vector<uint8_t> EncodeGif(const RgbImage& image, const std::vector<uint32_t>& palette) {
    if (palette.empty() || palette.size() > kTableEntries) throw std::invalid_argument("a GIF needs 1 to 16 colours");
    std::vector<uint8_t> indices;
    indices.reserve(size_t(image.Width()) * image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const auto it = std::find(palette.begin(), palette.end(), image.At(x, y));
            if (it == palette.end()) throw std::invalid_argument("pixel colour missing from the palette");
            indices.push_back(uint8_t(it - palette.begin()));
        }

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    // Logical screen: global table present, 8 bits of colour resolution, unsorted, 2^(3+1) entries.
    PutWord(out, image.Width());
    PutWord(out, image.Height());
    out.push_back(0x80 | 0x70 | 0x03);
    out.push_back(0);  // background colour index
    out.push_back(0);  // no aspect ratio
    for (int i = 0; i < kTableEntries; ++i) {
        const uint32_t colour = i < int(palette.size()) ? palette[i] : 0;
        out.push_back(RgbImage::Red(colour));
        out.push_back(RgbImage::Green(colour));
        out.push_back(RgbImage::Blue(colour));
    }
    // One image covering the screen, no local table, not interlaced.
    out.push_back(0x2C);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, image.Width());
    PutWord(out, image.Height());
    out.push_back(0x00);
    out.push_back(kMinimumCodeSize);
    const std::vector<uint8_t> data = CompressIndices(indices);
    for (size_t offset = 0; offset < data.size(); offset += 255) {
        const size_t count = std::min<size_t>(255, data.size() - offset);
        out.push_back(uint8_t(count));
        out.insert(out.end(), data.begin() + long(offset), data.begin() + long(offset + count));
    }
    out.push_back(0x00);  // end of the image data
    out.push_back(0x3B);  // trailer
    return out;
}

}  // namespace kzm::tools
