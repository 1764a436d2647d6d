#pragma once
// The one handshake between a decoder and what takes its rows, whatever the file's format:
//   1. the decoder tells what the picture is, once (TPictureHeader);
//   2. the sink answers, once, what it wants (TRowRequest): which pixel format, which rows and columns;
//   3. then rows, top to bottom as stored, each written where the sink says.
// A decoder of a new format is one file that speaks this; the resize job's sink (the reduction) and
// the whole-picture sink (TJPEGImage, the tests) take every format alike.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace kzm {

// What a picture's samples stand for.
enum class TStoredColours {
    Gray,          // one component
    Colour,        // three: YCbCr or RGB
    Inks,          // four, CMYK or YCCK: cyan, magenta, yellow and black ink, 255 as full ink
    InvertedInks,  // four, with 0 as full ink: files with the Adobe marker, as Adobe applications write them
};

// What a decoder knows of a picture before its first row.
struct TPictureHeader {
    // The picture as its rows come, each side at least 1.
    int width = 0;
    int height = 0;
    TStoredColours colours = TStoredColours::Colour;
    // The EXIF orientation (1 to 8) in which the rows are stored; 1 when they come upright, also
    // when the decoder has already turned them as the file asks.
    int orientation = 1;
    // The ICC profile that describes the samples; empty for none.
    std::vector<uint8_t> iccProfile;
    // Not empty when the decoder makes palette indices (8-bit pictures): their colours.
    std::vector<TPaletteEntry> palette;
};

// How the sink wants each pixel.
enum class TRowFormat {
    Bgr,      // blue, green, red: 3 bytes. Every decoder gives it: palette indices take their colour,
              // inks are turned into colour by plain inversion
    Inks,     // the four inks as stored (4 bytes): only for a picture of inks
    Indexed,  // the palette index (1 byte): only for a picture with a palette
};

// What the sink answers.
struct TRowRequest {
    TRowFormat format = TRowFormat::Bgr;
    // The rows it reads (by number) and the columns it reads in them (ascending); null: all of them.
    // Pixels it does not read may be left unwritten, so a decoder may leave out work for them. The
    // vectors belong to the sink and stay as they are until the last row.
    const std::vector<bool>* rows = nullptr;
    const std::vector<int>* columns = nullptr;
};

class TPictureSink {
public:
    virtual ~TPictureSink() = default;
    // Once, before the first row, called from the decoder's own code (never from inside a library's
    // callback), so it may raise: the decoder then stops and lets it pass.
    virtual TRowRequest Begin(const TPictureHeader& picture) = 0;
    // Where row y goes: width pixels in the requested format. Asked for every row, in order, read or
    // not.
    virtual uint8_t* RowTarget(int y) noexcept = 0;
    // Row y is written. False: the sink has met a failure of its own, which it keeps, and wants no
    // more rows; the decoder stops and returns without raising.
    virtual bool RowDone(int y) noexcept = 0;
};

// Whether a request asks for row y.
inline bool RowRequested(const TRowRequest& request, int y) {
    return request.rows == nullptr ||
           (static_cast<size_t>(y) < request.rows->size() && (*request.rows)[static_cast<size_t>(y)]);
}

// The whole picture, kept: each row decoded straight into the picture's own row, 8-bit with its
// palette where the decoder makes palette indices, 24-bit otherwise. The orientation the header
// tells is noted, not applied.
class TBitmapSink : public TPictureSink {
public:
    explicit TBitmapSink(TBitmap& picture) : picture_(picture) {}
    TRowRequest Begin(const TPictureHeader& picture) override;
    uint8_t* RowTarget(int y) noexcept override { return firstRow_ + rowStep_ * static_cast<ptrdiff_t>(y); }
    bool RowDone(int) noexcept override { return true; }

    // The orientation the header told (1 when there is none).
    int Orientation() const { return orientation_; }
    // True when the picture was given a palette (8-bit pictures).
    bool PaletteSet() const { return paletteSet_; }

private:
    TBitmap& picture_;
    uint8_t* firstRow_ = nullptr;
    ptrdiff_t rowStep_ = 0;
    int orientation_ = 1;
    bool paletteSet_ = false;
};

}  // namespace kzm
