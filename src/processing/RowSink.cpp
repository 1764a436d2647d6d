/*
 * Prepares the caller's bitmap before the first row and caches the address and step from which
 * RowTarget finds each row.
 */
#include "processing/RowSink.h"

#include <utility>

namespace kzm {

void TBitmapRowSink::Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) {
    picture_.SetPixelFormat(format);
    picture_.SetWidth(width);
    picture_.SetHeight(height);
    if (format == TPixelFormat::pf8bit) {
        picture_.SetPalette(std::move(palette));
        paletteSet_ = true;
    }
    // Taken only once format and size are set, since both determine where the rows lie.
    firstRow_ = picture_.ScanLine(0);
    rowStep_ = picture_.RowStep();
}

}  // namespace kzm
