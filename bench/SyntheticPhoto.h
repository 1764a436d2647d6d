#pragma once
// A deterministic, photograph-like picture of any size: smooth gradients, hard edges and fine
// grain, so the JPEG entropy decoder works about as hard as on a camera photograph. The same
// bytes on every machine with the same libjpeg release.
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::bench {

class SyntheticPhoto {
public:
    SyntheticPhoto(int width, int height) : width_(width), height_(height) {}
    // Fills one row of red, green, blue samples. Rows must be asked for from the top down, each
    // once: the grain is one fixed pseudo-random sequence over the whole picture.
    void FillRow(int y, uint8_t* rgb);

private:
    int width_;
    int height_;
    uint32_t state_ = 2463534242u;  // xorshift32
};

// The synthetic picture as a JPEG file: quality 1 to 100, chroma sampling "420", "422" or "444"
// (or "ycck": a CMYK print file, stored as YCCK with the Adobe marker), and an EXIF orientation 1
// to 8 (a small APP1 segment when not 1). Raises on a library error.
std::vector<uint8_t> EncodeSyntheticPhoto(int width, int height, int quality, const std::string& sampling,
                                          int orientation);

}  // namespace kzm::bench
