#pragma once
// The marker segments of a JPEG file's header, walked in the bytes the decoder collected while it
// read the header (the file's start through its first scan header). The readers of what cameras
// and editors put there (the EXIF orientation, the ICC colour profile) share this one walk, which
// keeps every segment inside the bytes whatever the file claims.
#include <cstddef>
#include <cstdint>

namespace kzm {

struct TJpegSegment {
    uint8_t marker;       // the code after 0xFF: 0xE1 for APP1, 0xC0 for a baseline frame header ...
    const uint8_t* body;  // the segment's bytes after its two length bytes
    size_t size;          // how many there are
};

// Frame headers (SOF0 to SOF15; 0xC4, 0xC8 and 0xCC are other tables and a reserved code).
inline bool IsFrameHeader(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Calls visit(const TJpegSegment&) for each segment with a length, in file order, until visit
// returns false, the first scan header or the end of the image is met, or a byte breaks the
// segment structure (junk between segments, a length running past the bytes). Data that does not
// begin with a start-of-image marker has no segments.
template <class Visit>
void VisitJpegSegments(const uint8_t* data, size_t size, Visit&& visit) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;  // the first scan, or the end of the image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const size_t length = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || length > size - at - 2) return;
        if (!visit(TJpegSegment{marker, data + at + 4, length - 2})) return;
        at += 2 + length;
    }
}

}  // namespace kzm
