#pragma once
// The limits every photograph is held to, whatever its format, so that a damaged or hostile file
// never costs far more than a real photograph. A file beyond them is passed over as too large, with
// the limit as its reason, before anything large is allocated for it.
#include <cstdint>
#include <string>

namespace kzm {

// Pixels of one picture: today's largest phone photographs have 200 million; 300 million leaves
// room above them.
inline constexpr uint64_t kMaxPicturePixels = 300'000'000;
inline constexpr const char* kPictureTooLargeText = "more than 300 million pixels";
// The side of a square of kMaxPicturePixels, rounded down: for libraries whose own limit is on each
// side of a picture.
inline constexpr int kMaxPictureSide = 17320;
static_assert(uint64_t{kMaxPictureSide} * kMaxPictureSide <= kMaxPicturePixels &&
              uint64_t{kMaxPictureSide + 1} * (kMaxPictureSide + 1) > kMaxPicturePixels);

// Bytes of one photograph's file, checked before it is read: ten times a large phone photograph
// at the highest quality, room enough for any file within the picture-size limit in practice.
inline constexpr uint64_t kMaxCompressedBytes = uint64_t{1} << 30;
inline constexpr const char* kFileTooLargeText = "a file larger than 1 GiB";

// Raise EInvalidGraphic (too large) with `message` as its message, when a picture of width x
// height is beyond kMaxPicturePixels (or has no pixels at all: damaged), and when a file of `size`
// bytes is beyond kMaxCompressedBytes.
void CheckPictureSize(uint64_t width, uint64_t height, const std::string& message);
void CheckFileSize(uint64_t size);

}  // namespace kzm
