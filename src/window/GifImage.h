#pragma once
// The GIF picture class: holds one GIF file's bytes, read by the toolkit's GIF reader, and draws
// its first frame. Registered with the picture registry as "TGIFImage" (extension "gif").
#include <QByteArray>

#include "platform/Bitmap.h"
#include "platform/Graphics.h"

namespace kzm {

class TGIFImage : public TGraphic {
public:
    static constexpr const char* ClassName = "TGIFImage";

    int Width() const override { return picture_.Width(); }
    int Height() const override { return picture_.Height(); }
    bool IsEmpty() const override { return picture_.Empty(); }
    // Takes the rest of the stream as a GIF file; EInvalidGraphic when the reader refuses it.
    void LoadFromStream(TStream& stream) override;
    // Writes the GIF file's bytes unchanged.
    void SaveToStream(TStream& stream) override;
    void ReadBlock(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) override { canvas.StretchDraw(rect, picture_); }

    const QByteArray& Bytes() const { return bytes_; }

private:
    void Decode();

    QByteArray bytes_;
    TBitmap picture_;
};

void InitializeGifCodec();
void FinalizeGifCodec();

}  // namespace kzm
