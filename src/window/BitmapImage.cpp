/*
 * Copies pixels row by row between TBitmap and QImage once both sides share a pixel layout; 8-bit
 * pictures keep their palette going out, but the way back is 24-bit.
 */
#include "window/BitmapImage.h"

#include <cstring>

namespace kzm {

QImage BitmapToImage(const TBitmap& picture) {
    if (picture.Empty()) return QImage();
    const int width = picture.Width();
    const int height = picture.Height();
    const bool palettised = picture.PixelFormat() == TPixelFormat::pf8bit;
    QImage image(width, height, palettised ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (palettised) {
        QList<QRgb> table;
        for (const TPaletteEntry& entry : picture.Palette()) table.append(qRgb(entry.red, entry.green, entry.blue));
        image.setColorTable(table);
    }
    // TBitmap keeps blue, green, red bytes per pixel, the layout of Format_BGR888.
    const size_t rowBytes = size_t(width) * picture.BytesPerPixel();
    // QImage pads each row to a multiple of four bytes, so rows are copied singly: at width 5 in
    // 24-bit, 15 bytes go into a 16-byte row.
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), picture.ScanLine(y), rowBytes);
    return image;
}

TBitmap ImageToBitmap(const QImage& image) {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    if (image.isNull()) return picture;
    // Indexed or 32-bit images become three bytes per pixel here, which rowBytes relies on.
    const QImage source = image.convertToFormat(QImage::Format_BGR888);
    picture.SetSize(source.width(), source.height());
    const size_t rowBytes = size_t(source.width()) * 3;
    for (int y = 0; y < source.height(); ++y) std::memcpy(picture.ScanLine(y), source.constScanLine(y), rowBytes);
    return picture;
}

}  // namespace kzm
