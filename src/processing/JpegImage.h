#pragma once
// The JPEG picture object: holds the complete bytes of one JPEG file, decodes them into a TBitmap
// at the first request for the picture, and encodes a TBitmap back into bytes when bytes are next
// needed. All pixel work is done by libjpeg.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

namespace kzm {

enum class TJPEGPixelFormat { Depth24 = 0, Depth8 = 1 };

struct TJPEGSettings {
    // Handed to jpeg_set_quality; 1 to 100 are meaningful, others are clamped by the library rule.
    uint8_t Quality = 90;
    // Pixel format of decoded colour pictures.
    TJPEGPixelFormat OutputDepth = TJPEGPixelFormat::Depth24;
    bool BlockSmoothing = true;
};

// Settings every new TJPEGImage starts from.
extern TJPEGSettings DefaultJPEGSettings;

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

// Compressed data, shared between holders by reference count (std::shared_ptr).
struct TJPEGData {
    std::optional<TMemoryStream> Bytes;  // none, or the compressed bytes
    int32_t DataHeight = 0;
    int32_t DataWidth = 0;
    bool IsGray = false;
};

class TJPEGImage : public TGraphic {
public:
    static constexpr const char* ClassName = "TJPEGImage";

    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Takes a file's bytes (header parsed only). EFOpenError when it cannot be opened, EJPEG when
    // the data is not JPEG.
    void ReadFromFile(const std::string& path);
    void ReadFromStream(TStream& stream);
    void ReadBlock(TStream& stream) override;
    void LoadFromStream(TStream& stream) override { ReadFromStream(stream); }

    // Encodes when there are no bytes, then writes all bytes in one write.
    void WriteToStream(TStream& stream);
    void SaveToStream(TStream& stream) override { WriteToStream(stream); }
    // Encodes and writes the file so that its name holds the whole new file or, after any failure,
    // what it held before (see TReplacingFileStream). A name that cannot be replaced (a read-only
    // file, a link, a folder, a device) or a folder where no file can be made raises EFCreateError
    // before anything is encoded. permissions: the new file's mode bits, limited by the umask.
    void WriteToFile(const std::string& path, unsigned permissions = 0666);

    // Decodes if needed; the target becomes an exact copy of the decoded picture.
    void CopyToBitmap(TBitmap& target);
    // Drops the compressed data and keeps a copy of the source as the picture.
    void CopyFromBitmap(const TBitmap& source);
    // Decodes on the first request, afterwards gives the same picture (owned by this object).
    TBitmap& DecodedBitmap();
    // Decodes the bytes held, with this object's settings, into the sink row by row: the rows of
    // the picture DecodedBitmap makes, which is neither made nor kept. EJPEG when decoding fails
    // (rows already handed over stay where they are). Nothing happens without bytes.
    void DecodeRows(TJPEGRowSink& sink);

    int PixelWidth() const;
    int PixelHeight() const;
    int Width() const override { return PixelWidth(); }
    int Height() const override { return PixelHeight(); }
    bool IsEmpty() const override;
    void Draw(TCanvas& canvas, const TRect& rect) override { DrawScaled(canvas, rect); }
    void DrawScaled(TCanvas& canvas, const TRect& rect);

    uint8_t Quality() const { return settings_.Quality; }
    void SetQuality(unsigned value) { settings_.Quality = static_cast<uint8_t>(value); }
    const TJPEGSettings& Settings() const { return settings_; }
    TJPEGSettings& Settings() { return settings_; }

    // The compressed record (shared); never null.
    const std::shared_ptr<TJPEGData>& Compressed() const { return compressed_; }
    bool HasDecoded() const { return decoded_ != nullptr; }

private:
    void TakeCompressed(TStream& stream, uint64_t count);
    void Encode();

    std::shared_ptr<TJPEGData> compressed_;
    std::unique_ptr<TBitmap> decoded_;
    TJPEGSettings settings_;
};

// Decodes the JPEG file opened as `file` into the sink, with these settings, reading the file a block
// at a time as the decoder needs it: the same rows a TJPEGImage gives for the file, without the
// whole file in memory. Raises what TJPEGImage::ReadFromStream and decoding raise.
void DecodeJpegFile(TFileStream& file, const TJPEGSettings& settings, TJPEGRowSink& sink);

// Start-up of the codec: chooses the decoded colour depth from the screen's bits per pixel times
// colour planes (0 when there is no screen), then registers TJPEGImage with the picture registry
// under "jpeg" and "jpg".
void InitializeJpegCodec(int screenBitsPerPixel);
// Shutdown: removes the registration.
void FinalizeJpegCodec();

}  // namespace kzm
