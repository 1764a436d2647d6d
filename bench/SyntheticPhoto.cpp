/*
 * Draws a picture from formulas and a pseudo-random sequence and compresses it to JPEG in memory.
 * The encoder has each row drawn just before libjpeg takes it, so one row of samples is held at a
 * time, and libjpeg's top-down order is also the one the grain needs. A failed guarded run becomes
 * an EJPEG exception instead of a partial file.
 */
#include "SyntheticPhoto.h"

#include <cmath>
#include <cstddef>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/JpegLibrary.h"

namespace kzm::bench {
namespace {

// Without the limits the cast would wrap: 260 would come out as 4, a dark speck in a bright area.
uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// A minimal big-endian EXIF segment body holding only the orientation tag.
std::vector<uint8_t> ExifOrientation(int orientation) {
    // A SHORT fills only the first two of the four value bytes, high byte first, so the
    // orientation sits in the second.
    return {'E', 'x', 'i', 'f', 0, 0,                   // header
            'M', 'M', 0, 42, 0, 0, 0, 8,                // TIFF header, first IFD at 8
            0, 1,                                       // one entry
            0x01, 0x12, 0, 3, 0, 0, 0, 1,               // orientation, SHORT, count 1
            0, static_cast<uint8_t>(orientation), 0, 0,  // value
            0, 0, 0, 0};                                // no next IFD
}

}  // namespace

void SyntheticPhoto::FillRow(int y, uint8_t* rgb) {
    // Gradients and disc use fractions of the picture's size and scale with it; tiles and grain
    // are counted in pixels and do not.
    const double fy = static_cast<double>(y) / height_;
    for (int x = 0; x < width_; ++x) {
        const double fx = static_cast<double>(x) / width_;
        // Sky-like gradient, a large disc with a hard edge, and a textured "ground".
        int r = static_cast<int>(90 + 120 * fy + 30 * std::sin(fx * 9.0));
        int g = static_cast<int>(130 + 60 * std::sin(fx * 5.0 + fy * 3.0));
        int b = static_cast<int>(200 - 140 * fy);
        const double dx = fx - 0.3, dy = fy - 0.4;
        // 0.02 is the squared radius, about 0.141 of each side: at 4000 x 3000 an ellipse with
        // half-axes of about 566 and 424 pixels.
        if (dx * dx + dy * dy < 0.02) {
            r = 230;
            g = 180;
            b = 40;
        }
        // Integer division makes tiles of 37 x 23 pixels, tinted along every third diagonal: at x
        // = 37, y = 1978 the sum is 1 + 86 = 87, which 3 divides.
        if (fy > 0.65 && ((x / 37 + y / 23) % 3) == 0) {
            r -= 50;
            g += 20;
        }
        // One step per pixel, carried over from row to row; the state must never be zero, or it
        // would stay zero.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        const uint32_t n = state_;
        // Separate bits of one number give grain from -8 to 7 and texture from -16 to 15.
        const int grain = static_cast<int>(n & 15) - 8;
        const int texture = fy > 0.55 ? static_cast<int>((n >> 8) & 31) - 16 : 0;
        uint8_t* pixel = rgb + 3 * static_cast<size_t>(x);
        pixel[0] = Clamp(r + grain + texture);
        pixel[1] = Clamp(g + grain + texture / 2);
        pixel[2] = Clamp(b + grain);
    }
}

std::vector<uint8_t> EncodeSyntheticPhoto(int width, int height, int quality, const std::string& sampling,
                                          int orientation) {
    TMemoryStream bytes;
    JpegCompressor compressor;
    JpegStreamDestination destination;
    jpeg_compress_struct* cinfo = &compressor.cinfo;
    const bool inks = sampling == "ycck";
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    std::vector<uint8_t> inkRow(inks ? static_cast<size_t>(width) * 4 : 0);
    const std::vector<uint8_t> exif = ExifOrientation(orientation);
    SyntheticPhoto photo(width, height);
    uint8_t* const rowData = row.data();
    uint8_t* const inkData = inkRow.data();
    const int horizontal = sampling == "444" ? 1 : 2;
    const int vertical = sampling == "420" ? 2 : 1;
    const bool ok = RunGuarded(compressor.error, [&] {
        compressor.Create();
        cinfo->image_width = static_cast<JDIMENSION>(width);
        cinfo->image_height = static_cast<JDIMENSION>(height);
        cinfo->input_components = inks ? 4 : 3;
        cinfo->in_color_space = inks ? JCS_CMYK : JCS_RGB;
        // Reads the input colour space set above and resets the parameters, so it must come before
        // the quality and sampling settings.
        jpeg_set_defaults(cinfo);
        jpeg_set_quality(cinfo, quality, TRUE);
        if (inks) {
            // As print files come from Adobe applications: YCCK with the Adobe marker, 0 as full ink.
            jpeg_set_colorspace(cinfo, JCS_YCCK);
            cinfo->write_Adobe_marker = TRUE;
        } else {
            // The defaults leave both chroma components at 1 x 1, so luma's factors alone set the
            // ratio: 2 x 1 for "422".
            cinfo->comp_info[0].h_samp_factor = horizontal;
            cinfo->comp_info[0].v_samp_factor = vertical;
        }
        AttachStreamDestination(cinfo, destination, bytes);
        jpeg_start_compress(cinfo, TRUE);
        // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
        if (orientation != 1)
            jpeg_write_marker(cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
        while (cinfo->next_scanline < cinfo->image_height) {
            photo.FillRow(static_cast<int>(cinfo->next_scanline), rowData);
            JSAMPROW pointer = rowData;
            if (inks) {
                // Inks by plain inversion, no black; stored inverted, that is as the light itself.
                for (int x = 0; x < width; ++x) {
                    for (int c = 0; c < 3; ++c) inkData[4 * x + c] = rowData[3 * x + c];
                    inkData[4 * x + 3] = 255;
                }
                pointer = inkData;
            }
            jpeg_write_scanlines(cinfo, &pointer, 1);
        }
        jpeg_finish_compress(cinfo);
    });
    if (!ok) throw EJPEG(compressor.error.pub.msg_code);
    return std::vector<uint8_t>(bytes.Memory(), bytes.Memory() + bytes.Size());
}

}  // namespace kzm::bench
