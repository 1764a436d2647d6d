#include "processing/Orientation.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "processing/JpegSegments.h"

namespace kzm {
namespace {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), big_(bigEndian) {}
    bool U16(size_t at, uint32_t& value) const {
        if (at > size_ || size_ - at < 2) return false;
        value = big_ ? (data_[at] << 8) | data_[at + 1] : data_[at] | (data_[at + 1] << 8);
        return true;
    }
    bool U32(size_t at, uint32_t& value) const {
        uint32_t high = 0, low = 0;
        if (at > size_ || size_ - at < 4) return false;
        if (big_) {
            U16(at, high);
            U16(at + 2, low);
        } else {
            U16(at, low);
            U16(at + 2, high);
        }
        value = (high << 16) | low;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool big_;
};

// The orientation tag of the first IFD of a TIFF structure.
int OrientationFromTiff(const uint8_t* tiff, size_t size) {
    if (size < 8) return 1;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else
        return 1;
    const ByteReader reader(tiff, size, big);
    uint32_t magic = 0, ifd = 0, count = 0;
    if (!reader.U16(2, magic) || magic != 42 || !reader.U32(4, ifd) || !reader.U16(ifd, count)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = static_cast<size_t>(ifd) + 2 + 12 * static_cast<size_t>(i);
        uint32_t tag = 0, type = 0, value = 0;
        if (!reader.U16(entry, tag) || !reader.U16(entry + 2, type)) return 1;
        if (tag != 0x0112) continue;
        if (type != 3 || !reader.U16(entry + 8, value)) return 1;  // SHORT, value inline
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

}  // namespace

int ReadExifOrientation(const uint8_t* data, size_t size) {
    int orientation = 1;
    VisitJpegSegments(data, size, [&](const TJpegSegment& segment) {
        // EXIF comes before the frame header or not at all.
        if (IsFrameHeader(segment.marker)) return false;
        if (segment.marker != 0xE1 || segment.size < 6 || std::memcmp(segment.body, "Exif\0\0", 6) != 0) return true;
        orientation = ReadExifBlockOrientation(segment.body + 6, segment.size - 6);
        return false;
    });
    return orientation;
}

int ReadExifBlockOrientation(const uint8_t* data, size_t size) {
    if (data == nullptr) return 1;
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) return OrientationFromTiff(data + 6, size - 6);
    return OrientationFromTiff(data, size);
}

TOrientationMap OrientationMap(int orientation, int w, int h) {
    switch (orientation) {
        case 2: return {w - 1, 0, -1, 0, 0, 1};       // mirrored left to right
        case 3: return {w - 1, h - 1, -1, 0, 0, -1};  // turned 180 degrees
        case 4: return {0, h - 1, 1, 0, 0, -1};       // mirrored top to bottom
        case 5: return {0, 0, 0, 1, 1, 0};            // transposed
        case 6: return {0, h - 1, 0, -1, 1, 0};       // to be turned 90 degrees clockwise
        case 7: return {w - 1, h - 1, 0, -1, -1, 0};  // transversed
        case 8: return {w - 1, 0, 0, 1, -1, 0};       // to be turned 90 degrees anticlockwise
        default: return {0, 0, 1, 0, 0, 1};
    }
}

namespace {

// Copies the pixels of the output rows [y, yEnd) and columns [x, xEnd) from their stored places.
// Stored rows are looked up in a table, so a pixel costs a few additions and one small copy.
template <size_t kBytes>
void CopyBlock(const TOrientationMap& m, const uint8_t* const* storedRows, TBitmap& upright, int y, int yEnd,
               int x, int xEnd) {
    for (int oy = y; oy < yEnd; ++oy) {
        uint8_t* out = upright.ScanLine(oy) + static_cast<size_t>(x) * kBytes;
        int sx = m.x0 + x * m.xdx + oy * m.xdy;
        int sy = m.y0 + x * m.ydx + oy * m.ydy;
        for (int ox = x; ox < xEnd; ++ox, sx += m.xdx, sy += m.ydx, out += kBytes)
            std::memcpy(out, storedRows[sy] + static_cast<size_t>(sx) * kBytes, kBytes);
    }
}

template <size_t kBytes>
void CopyAll(const TOrientationMap& m, const uint8_t* const* storedRows, TBitmap& upright, bool swapsAxes) {
    const int outW = upright.Width(), outH = upright.Height();
    if (!swapsAxes) {
        // Every output row runs along one stored row: row by row is already cache-friendly.
        CopyBlock<kBytes>(m, storedRows, upright, 0, outH, 0, outW);
        return;
    }
    // An output row runs down a stored column. Square tiles keep the stored rows a tile reads in
    // the cache while its output rows are written, instead of touching a new cache line for every
    // pixel of a column walk.
    constexpr int kTile = 64;
    for (int y = 0; y < outH; y += kTile)
        for (int x = 0; x < outW; x += kTile)
            CopyBlock<kBytes>(m, storedRows, upright, y, std::min(y + kTile, outH), x, std::min(x + kTile, outW));
}

}  // namespace

void OrientBitmap(TBitmap& picture, int orientation) {
    if (orientation < 2 || orientation > 8 || picture.Empty()) return;
    const int w = picture.Width(), h = picture.Height();
    const bool swapsAxes = SwapsAxes(orientation);

    TBitmap upright;
    upright.SetPixelFormat(picture.PixelFormat());
    upright.SetPalette(picture.Palette());
    upright.SetSize(swapsAxes ? h : w, swapsAxes ? w : h);

    const TBitmap& in = picture;
    std::vector<const uint8_t*> storedRows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) storedRows[static_cast<size_t>(y)] = in.ScanLine(y);
    const TOrientationMap m = OrientationMap(orientation, w, h);
    if (picture.BytesPerPixel() == 3)
        CopyAll<3>(m, storedRows.data(), upright, swapsAxes);
    else
        CopyAll<1>(m, storedRows.data(), upright, swapsAxes);
    picture = std::move(upright);
}

}  // namespace kzm
