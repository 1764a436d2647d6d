#pragma once
// A plain picture of 0xRRGGBB pixels, top row first: what the picture generator draws into
// before writing any file format.
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kzm::tools {

class RgbImage {
public:
    RgbImage(int width, int height, uint32_t fill = 0) : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const { return pixels_.at(Index(x, y)); }
    void Set(int x, int y, uint32_t colour) { pixels_.at(Index(x, y)) = colour; }
    // Fills the rectangle [x0, x1] x [y0, y1], both ends included.
    void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, colour);
    }

    static uint8_t Red(uint32_t colour) { return uint8_t(colour >> 16); }
    static uint8_t Green(uint32_t colour) { return uint8_t(colour >> 8); }
    static uint8_t Blue(uint32_t colour) { return uint8_t(colour); }

private:
    size_t Index(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the picture");
        return size_t(y) * width_ + x;
    }

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

}  // namespace kzm::tools
