/*
 * Keeps a GIF's original bytes beside a bitmap decoded from them, so saving needs no encoder. Both
 * ways of loading fill bytes_ and then call Decode, which renews the bitmap and reports the
 * change.
 */
#include "window/GifImage.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "window/BitmapImage.h"

namespace kzm {

void TGIFImage::LoadFromStream(TStream& stream) {
    const uint64_t count = stream.Size() - stream.Position();
    bytes_.resize(qsizetype(count));
    stream.ReadBuffer(bytes_.data(), size_t(count));
    Decode();
}

// No length is written in front, so the result suits LoadFromStream but not ReadBlock.
void TGIFImage::SaveToStream(TStream& stream) { stream.WriteBuffer(bytes_.constData(), size_t(bytes_.size())); }

void TGIFImage::ReadBlock(TStream& stream) {
    uint8_t length[4];
    stream.ReadBuffer(length, 4);
    // The length is stored low byte first: 44, 1, 0, 0 gives 44 + 256 = 300.
    const uint32_t count = uint32_t(length[0]) | uint32_t(length[1]) << 8 | uint32_t(length[2]) << 16 |
                           uint32_t(length[3]) << 24;
    bytes_.resize(qsizetype(count));
    stream.ReadBuffer(bytes_.data(), count);
    Decode();
}

void TGIFImage::Decode() {
    // The buffer reads bytes_ in place, so bytes_ must stay unchanged until the reader is done.
    QBuffer buffer(&bytes_);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic("GIF image is not valid: " + reader.errorString().toStdString());
    picture_ = ImageToBitmap(image);
    Changed();
}

void InitializeGifCodec() {
    const TGraphicClass gifClass{TGIFImage::ClassName, [] { return std::make_unique<TGIFImage>(); }};
    TPicture::UnregisterGraphicClass(TGIFImage::ClassName);
    TPicture::RegisterFileFormat("gif", "GIF Image", gifClass);
}

void FinalizeGifCodec() { TPicture::UnregisterGraphicClass(TGIFImage::ClassName); }

}  // namespace kzm
