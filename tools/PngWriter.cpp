#include "PngWriter.h"

#include <algorithm>
#include <array>
#include <string>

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

uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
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

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t offset = 0;
    do {
        const size_t count = std::min<size_t>(65535, raw.size() - offset);
        const bool last = offset + count == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(count));
        out.push_back(uint8_t(count >> 8));
        out.push_back(uint8_t(~count));
        out.push_back(uint8_t(~count >> 8));
        out.insert(out.end(), raw.begin() + long(offset), raw.begin() + long(offset + count));
        offset += count;
    } while (offset < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

// The whole file; alpha on: colour type 6 with `transparent` pixels at alpha 0.
std::vector<uint8_t> Encode(const RgbImage& image, bool alpha, uint32_t transparent) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, uint32_t(image.Width()));
    PutBigEndian(header, uint32_t(image.Height()));
    // 8 bits, truecolour (with alpha or without), deflate, no filter, no interlace
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    PutChunk(out, "IHDR", header);

    std::vector<uint8_t> raw;
    for (int y = 0; y < image.Height(); ++y) {
        raw.push_back(0);  // no filter on this row
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t colour = image.At(x, y);
            if (alpha && colour == transparent) {
                raw.insert(raw.end(), {0, 0, 0, 0});
                continue;
            }
            raw.insert(raw.end(), {RgbImage::Red(colour), RgbImage::Green(colour), RgbImage::Blue(colour)});
            if (alpha) raw.push_back(0xFF);
        }
    }
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image) { return Encode(image, false, 0); }

std::vector<uint8_t> EncodePngWithTransparency(const RgbImage& image, uint32_t transparent) {
    return Encode(image, true, transparent);
}

}  // namespace kzm::tools
