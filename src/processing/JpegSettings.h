#pragma once
// How photographs are decoded, and the JPEG codec's settings: what TJPEGImage keeps per picture.
// Every decoder takes its decode settings from its caller; only TJPEGImage starts from the
// process-wide defaults.
#include <cstdint>

namespace kzm {

enum class TJPEGPixelFormat { Depth24 = 0, Depth8 = 1 };

// What decoding a photograph depends on besides its bytes.
struct TDecodeSettings {
    // Depth8: colour pictures come as at most 236 colours of a palette chosen for the picture, as a
    // screen of 8 bits per pixel shows them (gray ones always come as 236 levels).
    TJPEGPixelFormat outputDepth = TJPEGPixelFormat::Depth24;
    bool blockSmoothing = true;
    // Threads a decoder that can use several (libheif, for the tiles of one picture) may use; 1
    // decodes on the calling thread only, as callers that decode several photographs at once on
    // every processor want.
    int threads = 1;
};

struct TJPEGSettings {
    // Handed to jpeg_set_quality; 1 to 100 are meaningful, others are clamped by the library rule.
    uint8_t Quality = 90;
    // Pixel format of decoded colour pictures.
    TJPEGPixelFormat OutputDepth = TJPEGPixelFormat::Depth24;
    bool BlockSmoothing = true;

    TDecodeSettings Decoding() const { return {OutputDepth, BlockSmoothing, 1}; }
};

// Settings every new TJPEGImage starts from; set once at start-up (InitializeJpegCodec).
extern TJPEGSettings DefaultJPEGSettings;

}  // namespace kzm
