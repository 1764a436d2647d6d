/*
 * Holds a picture's dimensions and a file's length to fixed limits, raising EInvalidGraphic when
 * one is broken.
 */
#include "processing/PhotographLimits.h"

#include "platform/Exceptions.h"

namespace kzm {

void CheckPictureSize(uint64_t width, uint64_t height, const std::string& message) {
    // Must come first, as width divides below. Dividing avoids a product that could overflow:
    // width 20000 allows height up to 15000.
    if (width == 0 || height == 0) throw EInvalidGraphic(message, EInvalidGraphic::TFault::Damaged, "the picture has no size");
    if (width > kMaxPicturePixels || height > kMaxPicturePixels / width)
        throw EInvalidGraphic(message, EInvalidGraphic::TFault::TooLarge, kPictureTooLargeText);
}

void CheckFileSize(uint64_t size) {
    if (size > kMaxCompressedBytes)
        throw EInvalidGraphic(kFileTooLargeText, EInvalidGraphic::TFault::TooLarge, kFileTooLargeText);
}

}  // namespace kzm
