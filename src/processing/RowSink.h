#pragma once
// Where every decoder puts a photograph's pixels: the header first (what the samples stand for,
// how the picture is stored turned, the colour profile that describes them), then the rows one at
// a time, top to bottom. The resize job's sink resamples each row as it comes; TBitmapRowSink
// keeps the whole picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace kzm {

// What a picture's samples stand for, as its header tells.
enum class TStoredColours {
    Gray,          // one component
    Colour,        // three: YCbCr or RGB
    Inks,          // four, CMYK or YCCK: cyan, magenta, yellow and black ink, 255 as full ink
    InvertedInks,  // four, with 0 as full ink: files with the Adobe marker, as Adobe applications write them
};

// What a decoder knows of a picture before its first row.
struct TPictureHeader {
    TStoredColours colours = TStoredColours::Colour;
    // The EXIF orientation (1 to 8) in which the rows are stored; 1 when they come upright, also
    // when the decoder has already turned them as the file asks.
    int orientation = 1;
    // The ICC profile that describes the samples; empty for none.
    std::vector<uint8_t> iccProfile;
};

// Receives a decoded picture one row at a time, top to bottom, as the decoder makes it.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    // Once the header is read, before Start.
    virtual void Header(const TPictureHeader& /*header*/) {}
    // Asked after Header, for a picture of four inks: true when the sink takes its rows as the
    // inks the file holds (4 bytes a pixel: cyan, magenta, yellow, black, as Header told), instead
    // of blue, green, red made from them by plain inversion.
    virtual bool TakesInks() const { return false; }
    // Before the first row: the picture's size and pixel format (24-bit blue, green, red, or 8-bit
    // palette indices, whose palette comes along; for a sink that takes inks, 24-bit stands for
    // the inks).
    virtual void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) = 0;
    // Where row y is to be written: width * 3 bytes, width bytes for 8 bits, width * 4 for inks.
    virtual uint8_t* RowTarget(int y) = 0;
    // Row y has been written.
    virtual void RowDone(int y) = 0;

    // Asked before decoding starts: true when the sink reads only a few pixels of each picture
    // (it names them in Sampled), so the decoder may convert just those.
    virtual bool SamplesFewPixels() const { return false; }
    // Asked after Start: the rows the sink reads (by number) and the columns it reads in them.
    // Every other pixel may be left unwritten. False: every pixel is read.
    virtual bool Sampled(const std::vector<bool>*& /*rows*/, const std::vector<int>*& /*columns*/) const { return false; }
};

// The whole picture, kept: each row decoded straight into the picture's own row. The orientation
// the header tells is noted on the way.
class TBitmapRowSink : public TRowSink {
public:
    explicit TBitmapRowSink(TBitmap& picture) : picture_(picture) {}
    void Header(const TPictureHeader& header) override { orientation_ = header.orientation; }
    void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) override;
    uint8_t* RowTarget(int y) override { return firstRow_ + rowStep_ * static_cast<ptrdiff_t>(y); }
    void RowDone(int) override {}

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
