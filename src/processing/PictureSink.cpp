/*
 * Prepares the caller's bitmap from the picture's header, so that rows can be decoded straight
 * into its memory.
 */
#include "processing/PictureSink.h"

namespace kzm {

TRowRequest TBitmapSink::Begin(const TPictureHeader& picture) {
    orientation_ = picture.orientation;
    const bool indexed = !picture.palette.empty();
    picture_.SetPixelFormat(indexed ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    picture_.SetWidth(picture.width);
    picture_.SetHeight(picture.height);
    if (indexed) {
        picture_.SetPalette(picture.palette);
        paletteSet_ = true;
    }
    // Taken once format and size are set, because RowTarget works out row addresses from these two
    // values.
    firstRow_ = picture_.ScanLine(0);
    rowStep_ = picture_.RowStep();
    return {indexed ? TRowFormat::Indexed : TRowFormat::Bgr, nullptr, nullptr};
}

}  // namespace kzm
