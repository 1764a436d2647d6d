#pragma once
// WebP files made with libwebp's own encoder and muxer, for the tests, the benchmarks and the fuzz
// seeds: lossy and lossless pictures as the web and messaging apps store them, with a colour
// profile, an EXIF orientation, transparency, and animations.
#include <cstdint>
#include <vector>

#include "PictureFixtures.h"

namespace kzm::fixtures {

struct TWebpOptions {
    bool lossless = true;
    int quality = 90;  // the lossy encoder's quality, 0 to 100
    std::vector<uint8_t> iccProfile;  // an ICCP chunk, none when empty
    // An EXIF chunk holding only this orientation (1 to 8); 0 for none.
    int orientation = 0;
    // The EXIF chunk begins with "Exif\0\0", as some writers keep it.
    bool exifPrefix = false;
};

// The picture, given as rows of red, green, blue (3 bytes a pixel) or red, green, blue, alpha (4,
// `alpha` true; not premultiplied), encoded as a still WebP file. Raises std::runtime_error when
// libwebp cannot.
std::vector<uint8_t> EncodeWebp(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                const TWebpOptions& options);

// A bare coded picture (a WebP file of one VP8 or VP8L chunk, or VP8X, ALPH and VP8 for lossy with
// alpha), as EncodeWebp makes it without profile or EXIF.
std::vector<uint8_t> EncodeWebpPicture(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                       bool lossless, int quality = 90);

// An animation on a canvas of canvasWidth x canvasHeight: its first frame is `first` (RGBA, of
// firstWidth x firstHeight, lossless) placed at (x, y) (even numbers), its second a plain
// opaque picture over the whole canvas.
std::vector<uint8_t> EncodeWebpAnimation(int canvasWidth, int canvasHeight, const std::vector<uint8_t>& first,
                                         int firstWidth, int firstHeight, int x, int y);

// Small WebP files of every kind the tests make, by name: seeds for the fuzzer.
std::vector<TFixtureFile> MakeWebpSamples();

// Damaged and hostile WebP files made from small lossy and lossless ones: cut short at several
// points, a chunk that claims more bytes than the file has, a canvas of 16384 x 16384 over a small
// picture, lossless and lossy headers claiming the largest sizes they can state, an animation
// whose frame lies outside its canvas, an animation whose canvas claims 100 000 x 100 000, a file
// with no picture. None of them is a photograph the program can read.
std::vector<TFixtureFile> MakeDamagedWebpFiles();

}  // namespace kzm::fixtures
