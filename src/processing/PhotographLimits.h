#pragma once
// The limits every photograph is held to, whatever its format, so that a damaged or hostile file
// never costs far more than a real photograph. A file beyond them is passed over like any
// unreadable photograph.
#include <cstdint>

namespace kzm {

// Pixels of one picture: today's largest phone photographs have 200 million; 300 million leaves
// room above them.
inline constexpr uint64_t kMaxPicturePixels = 300'000'000;
// Bytes of one photograph's file, checked before it is read: ten times a large phone photograph
// at the highest quality, room enough for any file within the picture-size limit in practice. A
// larger file is refused like one that does not fit in memory.
inline constexpr uint64_t kMaxCompressedBytes = uint64_t{1} << 30;

}  // namespace kzm
