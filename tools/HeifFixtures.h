#pragma once
// HEIF and AVIF files made with libheif's own encoders (x265 for HEVC, aom for AV1), for the tests,
// the benchmarks and the fuzz seeds: photographs as phones and cameras store them (turned or
// mirrored by the file's own transformations, with a colour profile or coded colour parameters,
// 10 bits deep, transparent), without shipping anybody's files.
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::fixtures {

struct THeifOptions {
    bool av1 = false;     // AVIF (aom) instead of HEIC (x265)
    int quality = 90;     // the encoder's lossy quality, 0 to 100
    // The EXIF-style orientation (1 to 8) the file stores for its picture; libheif writes it as
    // 'irot' and 'imir' boxes, so a reader that applies them shows the given pixels turned.
    int orientation = 1;
    std::vector<uint8_t> iccProfile;  // an ICC profile ('prof'), none when empty
    // Coded colour parameters ('nclx'): primaries and transfer by their ITU-T H.273 codes; 0 for
    // none (the encoder then writes its default).
    int nclxPrimaries = 0;
    int nclxTransfer = 0;
    // 8, or 10 (each 8-bit value v stored as v * 4 + v / 64; HEVC only: libaom 3.6 stops on the
    // 10-bit input libheif 1.15 gives it).
    int bitDepth = 8;
    // Fast encoder settings: a lower effort for big benchmark photographs.
    bool fast = false;
};

// The picture, given as rows of red, green, blue (3 bytes a pixel) or red, green, blue, alpha
// (4 bytes a pixel, `alpha` true; not premultiplied), top to bottom, encoded as the primary image
// of a HEIF file. Raises std::runtime_error with libheif's message when it cannot.
std::vector<uint8_t> EncodeHeif(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                const THeifOptions& options);

// The picture as a grid of HEVC tiles of tileSize x tileSize pixels (the last row and column
// cropped by the grid's output size), as phones store their photographs: each tile encoded by
// libheif on its own, the grid item, its references and properties written here around them.
// width and height need not be multiples of tileSize; tileSize is a multiple of 64.
std::vector<uint8_t> EncodeHeifGrid(const std::vector<uint8_t>& pixels, int width, int height, int tileSize,
                                    const THeifOptions& options);

// Small HEIF files of every kind the tests make (HEIC, turned, mirrored, 10-bit, an odd size, a
// grid of tiles, AVIF, AVIF with alpha, a Display P3 profile, coded P3 colour), by name (with their extension): seeds
// for the fuzzer.
struct TNamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<TNamedFile> MakeHeifSamples();

// Damaged and hostile HEIF files made from a small HEIC and a small grid (a picture of odd size,
// which libheif 1.15 writes as a grid of one tile cropped to the picture): cut short at several
// points, a box that claims more bytes than the file has, a grid whose tile is missing, an 'ispe'
// of 100000 x 100000, a file with only a sequence, an image coded in a format libheif has no
// decoder for. None of them is a photograph the program can read.
std::vector<TNamedFile> MakeDamagedHeifFiles();

}  // namespace kzm::fixtures
