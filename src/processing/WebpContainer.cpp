#include "processing/WebpContainer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Exceptions.h"
#include "processing/Orientation.h"

namespace kzm {
namespace {

[[noreturn]] void Damaged(const std::string& detail) { throw EInvalidGraphic("WebP error: " + detail, EInvalidGraphic::TFault::Damaged, detail); }

uint32_t Little24(const uint8_t* bytes) { return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16; }
uint32_t Little32(const uint8_t* bytes) { return Little24(bytes) | uint32_t{bytes[3]} << 24; }

// VP8X flags.
constexpr uint8_t kIccFlag = 0x20;
constexpr uint8_t kAlphaFlag = 0x10;
constexpr uint8_t kExifFlag = 0x08;
constexpr uint8_t kAnimationFlag = 0x02;

// A profile beyond this is no display profile; it is left out rather than read.
constexpr uint32_t kMostProfileBytes = 16u << 20;
// The orientation tag sits in the first directory, right after the TIFF header: this much of an
// EXIF chunk is read, however large its thumbnail makes it.
constexpr uint32_t kExifBytesRead = 64u << 10;
// Chunks looked at before giving up on finding the EXIF chunk after an animation's frames.
constexpr int kMostChunks = 100000;

struct TChunk {
    char type[4];
    uint64_t start;    // of its header
    uint32_t size;     // of its payload
    uint64_t Payload() const { return start + 8; }
    // Where the next chunk starts: payloads are padded to an even length.
    uint64_t Next() const { return Payload() + size + (size & 1); }
    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

class TChunkReader {
public:
    TChunkReader(TStream& stream, uint64_t base, uint64_t end) : stream_(stream), base_(base), end_(end) {}
    uint64_t End() const { return end_; }

    // The chunk whose header is at `at`; false when its header does not fit before the end.
    bool At(uint64_t at, TChunk& chunk) {
        uint8_t header[8];
        if (at > end_ || end_ - at < 8 || !Read(at, header, 8)) return false;
        std::memcpy(chunk.type, header, 4);
        chunk.start = at;
        chunk.size = Little32(header + 4);
        return true;
    }
    // Whether the whole payload lies before the end.
    bool Whole(const TChunk& chunk) const { return chunk.Payload() + chunk.size <= end_; }
    bool Read(uint64_t at, uint8_t* bytes, size_t count) {
        if (at > end_ || end_ - at < count) return false;
        stream_.SetPosition(base_ + at);
        size_t done = 0;
        while (done < count) {
            const size_t got = stream_.Read(bytes + done, count - done);
            if (got == 0) return false;
            done += got;
        }
        return true;
    }
    std::vector<uint8_t> Bytes(uint64_t at, size_t count) {
        std::vector<uint8_t> bytes(count);
        if (!Read(at, bytes.data(), count)) return {};
        return bytes;
    }

private:
    TStream& stream_;
    const uint64_t base_;
    const uint64_t end_;
};

// The first frame of an animation: its place on the canvas and its coded chunks.
void ReadFirstFrame(TChunkReader& reader, const TChunk& frame, TWebpLayout& layout) {
    uint8_t header[16];
    if (frame.size < 16 || !reader.Read(frame.Payload(), header, sizeof header)) Damaged("the first frame is cut short");
    layout.frameX = static_cast<int>(Little24(header) * 2);
    layout.frameY = static_cast<int>(Little24(header + 3) * 2);
    layout.frameWidth = static_cast<int>(Little24(header + 6) + 1);
    layout.frameHeight = static_cast<int>(Little24(header + 9) + 1);
    if (layout.frameX + layout.frameWidth > layout.canvasWidth || layout.frameY + layout.frameHeight > layout.canvasHeight)
        Damaged("the first frame lies outside the canvas");
    // The frame's own chunks: an optional ALPH, then VP8 or VP8L; unknown ones are passed over.
    const uint64_t framesEnd = std::min(frame.Payload() + frame.size, reader.End());
    layout.codedStart = frame.Payload() + 16;
    TChunk chunk{};
    for (uint64_t at = layout.codedStart; reader.At(at, chunk) && chunk.start < framesEnd; at = chunk.Next()) {
        if (chunk.Is("ALPH")) {
            if (!layout.alphaChunk) layout.codedStart = chunk.start;
            layout.alphaChunk = true;
        } else if (chunk.Is("VP8 ") || chunk.Is("VP8L")) {
            if (!layout.alphaChunk) layout.codedStart = chunk.start;
            layout.imageChunk = chunk.start;
            layout.codedSize = std::min(chunk.Next(), framesEnd) - layout.codedStart;
            return;
        } else if (!layout.alphaChunk) {
            layout.codedStart = chunk.Next();
        }
    }
    Damaged("the first frame holds no picture");
}

}  // namespace

TWebpLayout ReadWebpLayout(TStream& stream, uint64_t size) {
    const uint64_t base = stream.Position();
    uint8_t riff[12];
    TChunkReader whole(stream, base, size);
    if (!whole.Read(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WEBP", 4) != 0)
        Damaged("no RIFF header");
    // The RIFF size bounds the chunks; bytes after it are not the picture's. A file cut short ends
    // where it ends, and the decoder says what is missing.
    const uint64_t end = std::min<uint64_t>(size, uint64_t{Little32(riff + 4)} + 8);
    TChunkReader reader(stream, base, end);

    TWebpLayout layout;
    layout.codedSize = end;
    TChunk chunk{};
    if (!reader.At(12, chunk)) Damaged("the file ends before its first chunk");
    if (chunk.Is("VP8 ") || chunk.Is("VP8L")) {
        layout.imageChunk = chunk.start;
        return layout;
    }
    if (!chunk.Is("VP8X")) Damaged("the first chunk is neither VP8, VP8L nor VP8X");
    uint8_t vp8x[10];
    if (chunk.size < sizeof vp8x || !reader.Read(chunk.Payload(), vp8x, sizeof vp8x)) Damaged("the VP8X chunk is cut short");
    layout.extended = true;
    layout.animated = (vp8x[0] & kAnimationFlag) != 0;
    layout.alphaFlag = (vp8x[0] & kAlphaFlag) != 0;
    layout.canvasWidth = static_cast<int>(Little24(vp8x + 4) + 1);
    layout.canvasHeight = static_cast<int>(Little24(vp8x + 7) + 1);
    const bool wantsExif = (vp8x[0] & kExifFlag) != 0;

    bool pictureFound = false;
    int chunks = 0;
    for (uint64_t at = chunk.Next(); reader.At(at, chunk) && ++chunks <= kMostChunks; at = chunk.Next()) {
        if (!pictureFound) {
            if (chunk.Is("ICCP") && (vp8x[0] & kIccFlag) != 0 && layout.iccProfile.empty() && chunk.size <= kMostProfileBytes &&
                reader.Whole(chunk)) {
                layout.iccProfile = reader.Bytes(chunk.Payload(), chunk.size);
            } else if (layout.animated && chunk.Is("ANMF")) {
                ReadFirstFrame(reader, chunk, layout);
                pictureFound = true;
            } else if (!layout.animated && chunk.Is("ALPH")) {
                layout.alphaChunk = true;
            } else if (!layout.animated && (chunk.Is("VP8 ") || chunk.Is("VP8L"))) {
                layout.imageChunk = chunk.start;
                pictureFound = true;
            }
        } else if (chunk.Is("EXIF") && reader.Whole(chunk)) {
            const std::vector<uint8_t> exif = reader.Bytes(chunk.Payload(), std::min(chunk.size, kExifBytesRead));
            layout.orientation = ReadExifBlockOrientation(exif.data(), exif.size());
            break;
        }
        if (pictureFound && !wantsExif) break;
    }
    if (!pictureFound) Damaged(layout.animated ? "the animation has no frame" : "the file holds no picture");
    if (!layout.animated) {
        layout.frameWidth = layout.canvasWidth;
        layout.frameHeight = layout.canvasHeight;
    }
    return layout;
}

}  // namespace kzm
