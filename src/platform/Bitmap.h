#pragma once
// The in-memory picture the processing passes around: width x height pixels, either 8 bits per
// pixel with a palette or 24 bits per pixel in blue, green, red order. Rows are addressed from the
// top (row 0), padded to a multiple of 4 bytes and stored bottom-up, so the distance from one row
// to the next is negative; code that walks rows reads that distance instead of assuming it.
//
// Pixels are shared between copies until one of them is written to (copy-on-write): making a
// picture an exact copy of another costs no pixel copy, which matters on photographs of tens of
// megabytes where fresh memory is expensive.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kzm {

enum class TPixelFormat { pf8bit, pf24bit };

struct TPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

class PixelBuffer;

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap& other) = default;             // shares pixels until written
    TBitmap& operator=(const TBitmap& other) = default;  // likewise
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;
    ~TBitmap();

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Resizing keeps no pixels: a resized picture is black (palette index 0).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return format_; }
    int BytesPerPixel() const { return format_ == TPixelFormat::pf24bit ? 3 : 1; }
    // Converting keeps the size and the look: 8-bit pixels take their palette colour in 24 bits;
    // 24-bit pixels become the nearest of 256 gray levels in 8 bits.
    void SetPixelFormat(TPixelFormat format);

    const std::vector<TPaletteEntry>& Palette() const { return palette_; }
    void SetPalette(std::vector<TPaletteEntry> palette);

    // Address of row y (0 = top). The writable form first makes the pixels this picture's own.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    // Bytes from the start of one row to the start of the next row below it (negative).
    ptrdiff_t RowStep() const { return -static_cast<ptrdiff_t>(stride_); }

    // Becomes an exact copy of source: size, pixel format, palette and pixels.
    void Assign(const TBitmap& source) { *this = source; }

private:
    void Reallocate();
    void MakeUnique();
    static size_t StrideFor(int width, TPixelFormat format);

    int width_ = 0;
    int height_ = 0;
    size_t stride_ = 0;
    TPixelFormat format_ = TPixelFormat::pf24bit;
    std::vector<TPaletteEntry> palette_;
    std::shared_ptr<PixelBuffer> pixels_;
};

// One row of 8-bit palette indices as blue, green, red: every pixel takes its palette colour;
// indices beyond the palette show black.
void PaletteRowToBgr(const uint8_t* indices, int width, const std::vector<TPaletteEntry>& palette, uint8_t* bgr);

}  // namespace kzm
