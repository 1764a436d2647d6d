#pragma once
// The JPEG codec's settings: what TJPEGImage keeps per picture and the decoder and encoder take,
// so that the decoder need not know the picture object that uses it.
#include <cstdint>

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

}  // namespace kzm
