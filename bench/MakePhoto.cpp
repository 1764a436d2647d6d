// kzm-make-photo: writes a deterministic, photograph-like JPEG of any size, so the benchmarks can
// run on 12 and 24 megapixel pictures that are the same on every machine.
//
//   kzm-make-photo WIDTH HEIGHT OUTPUT.jpg [QUALITY [SAMPLING [ORIENTATION]]]
//
// SAMPLING is 420, 422 or 444 (default 422, as most cameras write); QUALITY defaults to 92;
// ORIENTATION (1 to 8, default 1) is stored in a small EXIF segment. The content mixes smooth
// gradients, hard edges and fine noise, so the entropy decoder works about as hard as on a camera
// photograph of the same size.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/JpegLibrary.h"

namespace {

// A small, fixed pseudo-random sequence (xorshift32): the same bytes everywhere.
class Noise {
public:
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_ = 2463534242u;
};

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// One row of red, green, blue samples.
void FillRow(std::vector<uint8_t>& row, int y, int width, int height, Noise& noise) {
    const double fy = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
        const double fx = static_cast<double>(x) / width;
        // Sky-like gradient, a few large shapes with hard edges, and a textured "ground".
        int r = static_cast<int>(90 + 120 * fy + 30 * std::sin(fx * 9.0));
        int g = static_cast<int>(130 + 60 * std::sin(fx * 5.0 + fy * 3.0));
        int b = static_cast<int>(200 - 140 * fy);
        const double dx = fx - 0.3, dy = fy - 0.4;
        if (dx * dx + dy * dy < 0.02) {
            r = 230;
            g = 180;
            b = 40;
        }
        if (fy > 0.65 && ((x / 37 + y / 23) % 3) == 0) {
            r -= 50;
            g += 20;
        }
        const uint32_t n = noise.Next();
        const int grain = static_cast<int>(n & 15) - 8;
        const int texture = fy > 0.55 ? static_cast<int>((n >> 8) & 31) - 16 : 0;
        row[3 * static_cast<size_t>(x) + 0] = Clamp(r + grain + texture);
        row[3 * static_cast<size_t>(x) + 1] = Clamp(g + grain + texture / 2);
        row[3 * static_cast<size_t>(x) + 2] = Clamp(b + grain);
    }
}

// A minimal big-endian EXIF segment body holding only the orientation tag.
std::vector<uint8_t> ExifOrientation(int orientation) {
    return {'E', 'x', 'i', 'f', 0, 0,                   // header
            'M', 'M', 0, 42, 0, 0, 0, 8,                // TIFF header, first IFD at 8
            0, 1,                                       // one entry
            0x01, 0x12, 0, 3, 0, 0, 0, 1,               // orientation, SHORT, count 1
            0, static_cast<uint8_t>(orientation), 0, 0,  // value
            0, 0, 0, 0};                                // no next IFD
}

int Usage() {
    std::fprintf(stderr, "usage: kzm-make-photo WIDTH HEIGHT OUTPUT.jpg [QUALITY [420|422|444 [ORIENTATION]]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 7) return Usage();
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string output = argv[3];
    const int quality = argc > 4 ? std::atoi(argv[4]) : 92;
    const std::string sampling = argc > 5 ? argv[5] : "422";
    const int orientation = argc > 6 ? std::atoi(argv[6]) : 1;
    if (width < 1 || height < 1 || quality < 1 || quality > 100 || orientation < 1 || orientation > 8 ||
        (sampling != "420" && sampling != "422" && sampling != "444"))
        return Usage();

    try {
        kzm::TMemoryStream bytes;
        kzm::JpegCompressor compressor;
        kzm::JpegMemoryDestination destination;
        jpeg_compress_struct* cinfo = &compressor.cinfo;
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
        const std::vector<uint8_t> exif = ExifOrientation(orientation);
        Noise noise;
        uint8_t* const rowData = row.data();
        const bool ok = kzm::RunGuarded(compressor.error, [&] {
            compressor.Create();
            cinfo->image_width = static_cast<JDIMENSION>(width);
            cinfo->image_height = static_cast<JDIMENSION>(height);
            cinfo->input_components = 3;
            cinfo->in_color_space = JCS_RGB;
            jpeg_set_defaults(cinfo);
            jpeg_set_quality(cinfo, quality, TRUE);
            cinfo->comp_info[0].h_samp_factor = sampling == "444" ? 1 : 2;
            cinfo->comp_info[0].v_samp_factor = sampling == "420" ? 2 : 1;
            kzm::AttachMemoryDestination(cinfo, destination, bytes);
            jpeg_start_compress(cinfo, TRUE);
            if (orientation != 1)
                jpeg_write_marker(cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
            while (cinfo->next_scanline < cinfo->image_height) {
                FillRow(row, static_cast<int>(cinfo->next_scanline), width, height, noise);
                JSAMPROW pointer = rowData;
                jpeg_write_scanlines(cinfo, &pointer, 1);
            }
            jpeg_finish_compress(cinfo);
        });
        if (!ok) throw kzm::EJPEG(compressor.error.pub.msg_code);
        kzm::TFileStream file(output, kzm::TFileMode::Create);
        file.WriteBuffer(bytes.Memory(), static_cast<size_t>(bytes.Size()));
        file.Close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kzm-make-photo: %s\n", error.what());
        return 1;
    }
    return 0;
}
