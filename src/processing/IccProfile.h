#pragma once
// Phones, cameras set to a wide colour space and photo editors embed an ICC colour profile in the
// photograph: without it the pixel values mean nothing definite. JPEG has no room for a profile
// in one segment (at most 65533 bytes), so it is cut into chunks, each in an APP2 segment that
// begins with "ICC_PROFILE\0", its sequence number (from 1) and the number of chunks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kzm {

// The profile embedded in a JPEG file's header held in memory (its start through the first scan
// header): the chunks of the APP2 "ICC_PROFILE" segments joined by their sequence numbers, in
// whatever order the segments come, and cut to the size the profile's own header gives. Empty
// when there is none, and when the set is damaged, for it cannot be told what was meant: a chunk
// missing or given twice, chunks that disagree on their count, a number outside 1 to the count,
// a profile shorter than its header or than the size it claims. Every read is bounds-checked.
std::vector<uint8_t> ReadIccProfile(const uint8_t* data, size_t size);

}  // namespace kzm
