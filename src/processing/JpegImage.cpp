/*
 * Keeps a picture as compressed bytes, as a decoded bitmap or as both, and makes the missing form
 * when it is asked for. Loading takes in the bytes and parses just the header; DecodedBitmap
 * decodes later, and WriteToStream encodes if there are no bytes. New content goes into a fresh
 * record instead of over the old one, so others who share the old record keep their data.
 */
#include "processing/JpegImage.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ReplacingFileStream.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegLibrary.h"
#include "processing/JpegRowEncoder.h"
#include "processing/PhotographLimits.h"

namespace kzm {

// Each object copies these settings when it is constructed, so InitializeJpegCodec has to run
// first for the screen's depth to count; later changes do not reach existing objects.
TJPEGSettings DefaultJPEGSettings;

TJPEGImage::TJPEGImage() : compressed_(std::make_shared<TJPEGData>()), settings_(DefaultJPEGSettings) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ReadFromFile(const std::string& path) {
    TFileStream file(path, TFileMode::OpenReadShareDenyWrite);
    ReadFromStream(file);
}

void TJPEGImage::ReadFromStream(TStream& stream) {
    const uint64_t size = stream.Size();
    const uint64_t position = stream.Position();
    // Takes what lies between the position and the end: 60 bytes for a 100-byte stream at position
    // 40, and none when the position is past the end.
    TakeCompressed(stream, size > position ? size - position : 0);
}

void TJPEGImage::ReadBlock(TStream& stream) {
    uint8_t length[4];
    stream.ReadBuffer(length, 4);
    // The length is stored low byte first: 00 02 01 00 (hex) gives 512 + 65536 = 66048 bytes.
    const uint32_t count = static_cast<uint32_t>(length[0]) | (static_cast<uint32_t>(length[1]) << 8) |
                           (static_cast<uint32_t>(length[2]) << 16) | (static_cast<uint32_t>(length[3]) << 24);
    TakeCompressed(stream, count);
}

void TJPEGImage::TakeCompressed(TStream& stream, uint64_t count) {
    // The previous picture is given up before the checks below, so a load that fails does not
    // bring it back.
    compressed_ = std::make_shared<TJPEGData>();
    decoded_.reset();
    // Refused before a byte is read: a huge file given as a photograph would otherwise be taken
    // into memory whole.
    if (count > SIZE_MAX || count > kMaxCompressedBytes) throw EStreamError::OutOfMemory();
    TJPEGData& data = *compressed_;
    data.Bytes.emplace();
    data.Bytes->SetSize(static_cast<size_t>(count));
    stream.ReadBuffer(data.Bytes->Memory(), static_cast<size_t>(count));

    // Zero bytes are accepted here and leave the size at 0 x 0; it is decoding them that raises
    // the library's empty-input error.
    if (count > 0) {
        JpegDecompressor decompressor;
        JpegStreamSource source;
        jpeg_decompress_struct* cinfo = &decompressor.cinfo;
        TMemoryStream& bytes = *data.Bytes;
        bytes.SetPosition(0);
        const bool ok = RunGuarded(decompressor.error, [&] {
            decompressor.Create();
            AttachStreamSource(cinfo, source, bytes, count);
            ReadJpegHeader(cinfo);
        });
        if (!ok) ThrowLibraryError(decompressor.error);
        // With the header's size kept, PixelWidth and PixelHeight can answer without decoding.
        data.DataWidth = static_cast<int32_t>(cinfo->image_width);
        data.DataHeight = static_cast<int32_t>(cinfo->image_height);
        data.IsGray = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    }
    Changed();
}

TBitmap& TJPEGImage::DecodedBitmap() {
    if (decoded_) return *decoded_;
    decoded_ = std::make_unique<TBitmap>();
    TBitmap& picture = *decoded_;
    // An object that never held bytes has nothing to decode.
    if (!compressed_->Bytes) return picture;
    TMemoryStream& bytes = *compressed_->Bytes;
    bytes.SetPosition(0);
    TBitmapSink sink(picture);
    DecodeJpeg(bytes, bytes.Size(), settings_.Decoding(), sink);
    if (sink.PaletteSet()) Changed();
    return picture;
}

void TJPEGImage::CopyToBitmap(TBitmap& target) { target.Assign(DecodedBitmap()); }

void TJPEGImage::CopyFromBitmap(const TBitmap& source) {
    // The copy comes first: if it raises, this object is unchanged, and the source may even be
    // this object's own decoded bitmap, which is released two lines below.
    auto copy = std::make_unique<TBitmap>(source);
    compressed_ = std::make_shared<TJPEGData>();
    decoded_ = std::move(copy);
    Changed();
}

void TJPEGImage::Encode() {
    // A record that already has bytes may be shared, so it is replaced; one without bytes is
    // filled in place.
    if (compressed_->Bytes) compressed_ = std::make_shared<TJPEGData>();
    TJPEGData& data = *compressed_;
    data.Bytes.emplace();
    // Without a picture the bytes are present but of length zero, so WriteToStream still has
    // something to dereference.
    if (!decoded_ || decoded_->Empty()) return;

    data.DataWidth = decoded_->Width();
    data.DataHeight = decoded_->Height();
    data.IsGray = false;
    // A 24-bit picture is shared, not copied; only another format costs a converted copy.
    TBitmap working(*decoded_);
    working.SetPixelFormat(TPixelFormat::pf24bit);
    const TBitmap& rows = working;
    TMemoryStream& out = *data.Bytes;
    // Room for the usual size of a copy at the highest qualities (about 6 bits a pixel) at once,
    // instead of growing through every size below it, each new block fresh memory and a copy.
    // Best effort: without it the buffer still grows as needed.
    try {
        // 4000 x 3000 pixels reserve 9,000,000 + 4096 bytes. The casts come before the product so
        // that it is not computed in 32 bits.
        out.Reserve(static_cast<size_t>(data.DataWidth) * static_cast<size_t>(data.DataHeight) * 3 / 4 + 4096);
    } catch (const EStreamError&) {
    }
    try {
        TJpegRowEncoder encoder(out, rows.Width(), rows.Height(), settings_.Quality);
        for (int y = 0; y < rows.Height(); ++y) encoder.WriteRow(rows.ScanLine(y));
        encoder.Finish();
    } catch (...) {
        // A partial encoding must not stay, or the next WriteToStream would take it for the
        // finished bytes and write it out.
        data.Bytes.reset();
        throw;
    }
}

void TJPEGImage::WriteToStream(TStream& stream) {
    if (!compressed_->Bytes) Encode();
    const TMemoryStream& bytes = *compressed_->Bytes;
    stream.WriteBuffer(bytes.Memory(), static_cast<size_t>(bytes.Size()));
}

void TJPEGImage::WriteToFile(const std::string& path, unsigned permissions) {
    // What holds the name is checked, and the new file made beside it, before any encoding work.
    TReplacingFileStream file(path, permissions);
    WriteToStream(file);
    file.Commit();
}

// The bitmap is asked first because after CopyFromBitmap the record's size is 0 until Encode fills
// it in.
int TJPEGImage::PixelWidth() const { return decoded_ ? decoded_->Width() : compressed_->DataWidth; }
int TJPEGImage::PixelHeight() const { return decoded_ ? decoded_->Height() : compressed_->DataHeight; }

bool TJPEGImage::IsEmpty() const { return !compressed_->Bytes && (!decoded_ || decoded_->Empty()); }

void TJPEGImage::DrawScaled(TCanvas& canvas, const TRect& rect) { canvas.StretchDraw(rect, DecodedBitmap()); }

void InitializeJpegCodec(int screenBitsPerPixel) {
    // A depth of 1 to 8 selects the palette form; 0 (no screen) and 16 both give Depth24.
    DefaultJPEGSettings.OutputDepth = (screenBitsPerPixel > 0 && screenBitsPerPixel <= 8)
                                          ? TJPEGPixelFormat::Depth8
                                          : TJPEGPixelFormat::Depth24;
    const TGraphicClass jpegClass{TJPEGImage::ClassName, [] { return std::make_unique<TJPEGImage>(); }};
    // Entries from an earlier start-up are removed first, so that calling this again does not
    // register the class on top of itself.
    TPicture::UnregisterGraphicClass(TJPEGImage::ClassName);
    TPicture::RegisterFileFormat("jpeg", "JPEG Image File", jpegClass);
    TPicture::RegisterFileFormat("jpg", "JPEG Image File", jpegClass);
}

void FinalizeJpegCodec() { TPicture::UnregisterGraphicClass(TJPEGImage::ClassName); }

}  // namespace kzm
