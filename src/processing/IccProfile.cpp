#include "processing/IccProfile.h"

#include <array>
#include <cstring>

#include "processing/JpegSegments.h"

namespace kzm {
namespace {

constexpr uint8_t kApp2 = 0xE2;
constexpr char kIdentifier[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
constexpr size_t kIdentifierSize = sizeof kIdentifier;
constexpr size_t kChunkHeaderSize = kIdentifierSize + 2;  // the identifier, the number, the count
// Every profile begins with a 128-byte header whose first four bytes give its size.
constexpr size_t kProfileHeaderSize = 128;

struct TChunk {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    bool seen = false;
};

}  // namespace

std::vector<uint8_t> ReadIccProfile(const uint8_t* data, size_t size) {
    std::array<TChunk, 256> chunks{};  // by sequence number
    unsigned count = 0;                // as the first chunk gives it; 0 before any
    unsigned seen = 0;
    bool damaged = false;
    VisitJpegSegments(data, size, [&](const TJpegSegment& segment) {
        if (segment.marker != kApp2 || segment.size < kIdentifierSize ||
            std::memcmp(segment.body, kIdentifier, kIdentifierSize) != 0)
            return true;
        if (segment.size < kChunkHeaderSize) {
            damaged = true;
            return false;
        }
        const unsigned number = segment.body[kIdentifierSize];
        const unsigned total = segment.body[kIdentifierSize + 1];
        if (count == 0) count = total;
        TChunk& chunk = chunks[number];
        if (total == 0 || total != count || number == 0 || number > total || chunk.seen) {
            damaged = true;
            return false;
        }
        chunk = {segment.body + kChunkHeaderSize, segment.size - kChunkHeaderSize, true};
        ++seen;
        return true;
    });
    if (damaged || count == 0 || seen != count) return {};

    std::vector<uint8_t> profile;
    for (unsigned number = 1; number <= count; ++number)
        profile.insert(profile.end(), chunks[number].bytes, chunks[number].bytes + chunks[number].size);
    if (profile.size() < kProfileHeaderSize) return {};
    const size_t claimed = (static_cast<size_t>(profile[0]) << 24) | (static_cast<size_t>(profile[1]) << 16) |
                           (static_cast<size_t>(profile[2]) << 8) | profile[3];
    // Shorter than it claims: cut off. Longer: what follows is padding some writers leave.
    if (claimed < kProfileHeaderSize || claimed > profile.size()) return {};
    profile.resize(claimed);
    return profile;
}

}  // namespace kzm
