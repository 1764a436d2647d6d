#pragma once
// The JPEG picture object TJPEGImage and the codec's settings. An object holds the complete bytes
// of one JPEG file (from a file, a stream, or a picture block of the window's resources), decodes
// them into a TBitmap at the first request for the picture (with DecodeJpeg, the decoder every
// path shares), and encodes a TBitmap back into JPEG bytes when bytes are next needed, to write
// them to a stream or to a file (which takes its name only once it is whole). All pixel work is
// done by libjpeg.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "processing/JpegSettings.h"

namespace kzm {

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
    // Decodes on the first request, afterwards gives the same picture (owned by this object). A
    // failed decoding leaves the picture as far as it got, and later requests give that.
    TBitmap& DecodedBitmap();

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

    // Encodes the picture into new bytes now, at this object's quality (WriteToStream does it when
    // it finds no bytes). EJPEG, or EStreamError when the bytes cannot grow; no bytes are then held.
    void Encode();

private:
    void TakeCompressed(TStream& stream, uint64_t count);

    std::shared_ptr<TJPEGData> compressed_;
    std::unique_ptr<TBitmap> decoded_;
    TJPEGSettings settings_;
};

// Start-up of the codec: chooses the decoded colour depth from the screen's bits per pixel times
// colour planes (0 when there is no screen), then registers TJPEGImage with the picture registry
// under "jpeg" and "jpg".
void InitializeJpegCodec(int screenBitsPerPixel);
// Shutdown: removes the registration.
void FinalizeJpegCodec();

}  // namespace kzm
