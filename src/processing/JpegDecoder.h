#pragma once
// Decoding: the one way compressed JPEG bytes become rows of pixels, for the resize job (a file read
// a block at a time, each row resampled as it comes), for LoadJpegFile and for TJPEGImage (the whole
// picture kept). The library reads the bytes through JpegStreamSource; the rows go to a sink.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Streams.h"

namespace kzm {

struct TJPEGSettings;

// What a picture's samples stand for, as its header tells.
enum class TStoredColours {
    Gray,          // one component
    Colour,        // three: YCbCr or RGB
    Inks,          // four, CMYK or YCCK: cyan, magenta, yellow and black ink, 255 as full ink
    InvertedInks,  // four, with 0 as full ink: files with the Adobe marker, as Adobe applications write them
};

// Receives a decoded picture one row at a time, top to bottom, as the decoder makes it.
class TJPEGRowSink {
public:
    virtual ~TJPEGRowSink() = default;
    // Once the header is read, before Start: the file's bytes from its start, at least through
    // the header of its first scan (where the EXIF and ICC profile segments are), and what its
    // samples stand for.
    virtual void Header(const uint8_t* /*bytes*/, size_t /*size*/, TStoredColours /*colours*/) {}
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

// The whole picture, kept: each row decoded straight into the picture's own row. The file's EXIF
// orientation is noted on the way.
class TBitmapRowSink : public TJPEGRowSink {
public:
    explicit TBitmapRowSink(TBitmap& picture) : picture_(picture) {}
    void Header(const uint8_t* bytes, size_t size, TStoredColours colours) override;
    void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) override;
    uint8_t* RowTarget(int y) override { return firstRow_ + rowStep_ * static_cast<ptrdiff_t>(y); }
    void RowDone(int) override {}

    // The EXIF orientation read with the header (1 when there is none).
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

// Decodes the `size` bytes of JPEG data that `stream` holds from its position into the sink, with
// these settings (the libjpeg parameters the codec chooses for them). Raises EJPEG with the
// library's message code when the data is refused or cannot be decoded (rows already handed over
// stay where they are), EStreamError when the data is larger than any photograph.
void DecodeJpeg(TStream& stream, uint64_t size, const TJPEGSettings& settings, TJPEGRowSink& sink);

}  // namespace kzm
