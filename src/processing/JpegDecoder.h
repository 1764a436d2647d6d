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

// Receives a decoded picture one row at a time, top to bottom, as the decoder makes it.
class TJPEGRowSink {
public:
    virtual ~TJPEGRowSink() = default;
    // Once the header is read, before Start: the file's bytes from its start, at least through
    // the header of its first scan (where the EXIF segment is).
    virtual void Header(const uint8_t* /*bytes*/, size_t /*size*/) {}
    // Before the first row: the picture's size and pixel format (24-bit blue, green, red, or 8-bit
    // palette indices, whose palette comes along).
    virtual void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) = 0;
    // Where row y is to be written: width * 3 bytes, or width bytes for 8 bits.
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
    void Header(const uint8_t* bytes, size_t size) override;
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
