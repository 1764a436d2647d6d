/*
 * Keeps pixels in a zeroed, reference-counted block that bitmaps share until one asks for a
 * writable row. Resizing swaps in a fresh block, and a format change builds a second bitmap and
 * moves it over this one. Stride, size and format describe the layout of the block, so they have
 * to change together with it.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"

namespace kzm {

// Zeroed pixel memory: large pictures from huge-page mappings (see LargeMemory.h), small ones from
// calloc, which also gives zeroed memory without an extra pass.
class PixelBuffer {
public:
    // mapped_ remembers which allocator supplied the block, because the destructor must release it
    // the same way. A failed large mapping falls back to calloc before EOutOfMemory is thrown.
    // Size 0 asks for one byte, since calloc may return null for none.
    explicit PixelBuffer(size_t size) : size_(size) {
        if (size >= kLargeBlock) {
            data_ = static_cast<uint8_t*>(MapLargeBlock(size));
            mapped_ = data_ != nullptr;
        }
        if (!data_) data_ = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
        if (!data_) throw EOutOfMemory();
    }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer() {
        if (mapped_)
            FreeLargeBlock(data_, size_);
        else
            std::free(data_);
    }

    uint8_t* Data() { return data_; }
    size_t Size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

TBitmap::~TBitmap() = default;

// Rounds a row up to a multiple of 4 bytes: 5 pixels in 24 bits take 15 bytes, and 15 + 3 with the
// low two bits cleared is 16.
size_t TBitmap::StrideFor(int width, TPixelFormat format) {
    const size_t bytes = static_cast<size_t>(width) * (format == TPixelFormat::pf24bit ? 3 : 1);
    return (bytes + 3) & ~static_cast<size_t>(3);
}

void TBitmap::Reallocate() {
    stride_ = StrideFor(width_, format_);
    if (width_ == 0 || height_ == 0) {
        pixels_.reset();
        return;
    }
    const size_t rows = static_cast<size_t>(height_);
    // Dividing keeps the test itself from wrapping; past it, stride_ * rows fits in size_t.
    if (stride_ > SIZE_MAX / rows) throw EOutOfMemory();
    pixels_.reset();  // let go of the old store before asking for the new one
    pixels_ = std::make_shared<PixelBuffer>(stride_ * rows);
}

void TBitmap::SetWidth(int width) { SetSize(width, height_); }
void TBitmap::SetHeight(int height) { SetSize(width_, height); }

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Asking for the current size leaves the pixels alone instead of clearing them.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Reallocate();
}

void TBitmap::SetPalette(std::vector<TPaletteEntry> palette) {
    if (palette.size() > 256) palette.resize(256);
    palette_ = std::move(palette);
}

void TBitmap::MakeUnique() {
    if (!pixels_ || pixels_.use_count() == 1) return;
    auto copy = std::make_shared<PixelBuffer>(pixels_->Size());
    std::memcpy(copy->Data(), pixels_->Data(), pixels_->Size());
    pixels_ = std::move(copy);
}

// Rows lie last first: with height 3 and stride 16, row 0 starts at byte 32 and row 2 at byte 0.
uint8_t* TBitmap::ScanLine(int y) {
    MakeUnique();
    if (!pixels_ || y < 0 || y >= height_) return nullptr;
    return pixels_->Data() + static_cast<size_t>(height_ - 1 - y) * stride_;
}

const uint8_t* TBitmap::ScanLine(int y) const {
    if (!pixels_ || y < 0 || y >= height_) return nullptr;
    return pixels_->Data() + static_cast<size_t>(height_ - 1 - y) * stride_;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    TBitmap converted;
    converted.format_ = format;
    converted.SetSize(width_, height_);
    if (format == TPixelFormat::pf24bit) {
        // as_const selects the reading ScanLine; the writable one would first duplicate source
        // pixels that another bitmap shares.
        for (int y = 0; y < height_; ++y)
            PaletteRowToBgr(std::as_const(*this).ScanLine(y), width_, palette_, converted.ScanLine(y));
    } else {
        std::vector<TPaletteEntry> grays(256);
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<uint8_t>(i);
            grays[i] = {level, level, level};
        }
        converted.palette_ = std::move(grays);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* in = std::as_const(*this).ScanLine(y);
            uint8_t* out = converted.ScanLine(y);
            for (int x = 0; x < width_; ++x) {
                const unsigned blue = in[3 * x], green = in[3 * x + 1], red = in[3 * x + 2];
                // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245
                // + 500) / 1000 = 76, and white stays 255.
                out[x] = static_cast<uint8_t>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
            }
        }
    }
    *this = std::move(converted);
}

void PaletteRowToBgr(const uint8_t* indices, int width, const std::vector<TPaletteEntry>& palette, uint8_t* bgr) {
    for (int x = 0; x < width; ++x, bgr += 3) {
        const uint8_t index = indices[x];
        TPaletteEntry colour;
        if (index < palette.size()) colour = palette[index];
        bgr[0] = colour.blue;
        bgr[1] = colour.green;
        bgr[2] = colour.red;
    }
}

}  // namespace kzm
