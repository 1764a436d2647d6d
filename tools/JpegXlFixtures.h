#pragma once
// JPEG XL files made with libjxl's own encoder, for the tests, the benchmarks and the fuzz seeds:
// lossless and lossy (XYB) pictures, 8 and 16 bits, gray, transparent, turned by their
// orientation, in a coded colour space or with an ICC profile, animations, and JPEG files
// recompressed without loss.
#include <cstdint>
#include <vector>

#include "PictureFixtures.h"

namespace kzm::fixtures {

struct TJpegXlOptions {
    bool lossless = true;   // lossless in the picture's own colour space; lossy: XYB, distance 1
    int orientation = 1;    // the orientation the code stream stores (1 to 8)
    // The colour space: an ICC profile when not empty, otherwise the coded encoding below.
    std::vector<uint8_t> iccProfile;
    bool displayP3 = false;  // Display P3 primaries with sRGB's white point and curve, instead of sRGB
    bool container = false;  // the ISO media container around the code stream
    int effort = 3;          // the encoder's effort, 1 (fastest) to 9
};

// The picture, given as rows of 8-bit samples: gray or red, green, blue (`channels` 1 or 3), with
// alpha after them when `alpha` (not premultiplied), encoded as a JPEG XL file. Raises
// std::runtime_error when libjxl cannot.
std::vector<uint8_t> EncodeJpegXl(const std::vector<uint8_t>& pixels, int width, int height, int channels, bool alpha,
                                  const TJpegXlOptions& options);
// The same with 16-bit samples (in the machine's byte order), stored 16 bits deep.
std::vector<uint8_t> EncodeJpegXl16(const std::vector<uint16_t>& pixels, int width, int height, int channels, bool alpha,
                                    const TJpegXlOptions& options);

// An animation of two frames of the same size: `first` (RGBA), then a plain opaque one.
std::vector<uint8_t> EncodeJpegXlAnimation(const std::vector<uint8_t>& first, int width, int height);

// A JPEG file recompressed into JPEG XL, with the data that rebuilds the JPEG (a 'jbrd' box).
std::vector<uint8_t> RecompressJpeg(const std::vector<uint8_t>& jpeg);

// Small JPEG XL files of every kind the tests make, by name: seeds for the fuzzer.
std::vector<TFixtureFile> MakeJpegXlSamples();

// Damaged and hostile JPEG XL files made from small lossless and lossy ones: cut short at several
// points, a header claiming a picture of 1 073 741 824 x 1 073 741 824, one claiming 17 000 x
// 17 000 over the coded data of a small picture (the sizes of its sections then reach past the
// file's end), garbage after the signature. None of them is a photograph the program can read.
std::vector<TFixtureFile> MakeDamagedJpegXlFiles();

}  // namespace kzm::fixtures
