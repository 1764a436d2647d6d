#pragma once
// TIFF and PNG files made with libtiff's and libpng's own writers, for the tests and the fuzz seeds:
// pictures as scanners and editors store them (every depth and kind of colour, strips and tiles,
// planes, compression, profiles, orientation, transparency, interlacing), and damaged and hostile
// files made from them, without shipping anybody's files.
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::fixtures {

// A picture's samples as the file stores them: rows top to bottom, each pixel's samples together.
// 16-bit samples are in the machine's byte order; 1, 2 and 4-bit samples are packed, the first
// pixel in the highest bits, each row starting on a byte.
struct TRasterPicture {
    int width = 0;
    int height = 0;
    int bits = 8;
    int samples = 3;
    std::vector<uint8_t> data;
};

// A smooth, colourful picture (the top-left quarter light, the top-right quarter dark, so that a
// turned or mirrored copy shows) of `samples` samples a pixel in the given depth: the colour
// samples first (1 gray, 3 RGB or 4 inks), then alpha when `alpha`, which fades from opaque on the
// left to clear on the right.
TRasterPicture TestRaster(int width, int height, int colourSamples, bool alpha, int bits = 8);

// --- TIFF --------------------------------------------------------------------------------------

struct TTiffOptions {
    int photometric = 2;       // PHOTOMETRIC_*: 0 white is zero, 1 black is zero, 2 RGB, 3 palette, 5 CMYK, 8 Lab
    int compression = 1;       // COMPRESSION_*: 1 none, 5 LZW, 8 Deflate, 32773 PackBits, 7 JPEG
    int sampleFormat = 1;      // 1 unsigned, 3 floating point
    bool planar = false;       // each sample in a plane of its own
    int tileSide = 0;          // tiles of this side (a multiple of 16); 0 for strips
    int rowsPerStrip = 16;
    int orientation = 0;       // the Orientation tag; 0 for none
    std::vector<uint8_t> iccProfile;
    std::vector<uint16_t> extraSamples;  // EXTRASAMPLE_* of the samples after the colour ones
    std::vector<uint16_t> colorMap;      // palette pictures: all reds, then greens, then blues
    bool ycbcr = false;        // JPEG compression of YCbCr made from the RGB samples given
    int jpegQuality = 90;
    bool bigEndian = false;    // "MM" rather than "II"
    bool bigTiff = false;      // BigTIFF's 64-bit offsets
};

// The pages as a TIFF file, the first page first. Raises std::runtime_error when libtiff refuses.
std::vector<uint8_t> EncodeTiff(const std::vector<TRasterPicture>& pages, const TTiffOptions& options);
std::vector<uint8_t> EncodeTiff(const TRasterPicture& picture, const TTiffOptions& options);

// A classic little-endian TIFF file with the value of one tag of its first directory (one SHORT or
// LONG, kept in the entry) replaced; the file as it is when the tag is not there.
std::vector<uint8_t> WithTiffTag(std::vector<uint8_t> tiff, uint16_t tag, uint32_t value);

// --- PNG ---------------------------------------------------------------------------------------

struct TPngOptions {
    int colourType = 2;        // PNG_COLOR_TYPE_*: 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGBA
    bool interlaced = false;   // Adam7
    std::vector<uint8_t> palette;       // palette pictures: red, green, blue of each entry
    std::vector<uint8_t> paletteAlpha;  // their tRNS alpha (as many entries as given)
    int transparentGray = -1;           // gray pictures: the level tRNS makes transparent
    std::vector<uint8_t> iccProfile;
    bool srgb = false;
    int gamma = 0;                      // gAMA: the encoding exponent times 100000; 0 for none
    std::vector<double> chromaticities; // cHRM: white x, y, red x, y, green x, y, blue x, y
    std::vector<uint8_t> exif;          // eXIf, before the picture data
    int compressionLevel = 6;
};

// The picture (1 gray, 2 gray and alpha, 3 RGB, 4 RGBA or palette-index samples, as
// options.colourType says) as a PNG file. Raises std::runtime_error when libpng refuses.
std::vector<uint8_t> EncodePng(const TRasterPicture& picture, const TPngOptions& options);

// A PNG file with a chunk put in before its first IDAT chunk, its length and CRC made right.
std::vector<uint8_t> WithPngChunk(std::vector<uint8_t> png, const char* type, const std::vector<uint8_t>& body);
// The PNG file with its IHDR's width and height replaced (its CRC made right).
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height);
// An EXIF block (a TIFF structure, as an eXIf chunk holds it) whose first IFD holds only the
// orientation.
std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian);

// --- Sets --------------------------------------------------------------------------------------

struct TRasterFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Small TIFF and PNG files of every kind above, whole: seeds for the fuzzers.
std::vector<TRasterFile> MakeTiffSamples();
std::vector<TRasterFile> MakePngSamples();
// Damaged and hostile files made from them: cut short at several points, a size or offset past
// the file's end, a claimed size beyond any photograph's, a small compressed stream claiming a huge
// picture, broken compressed data. None is a photograph the program can read.
std::vector<TRasterFile> MakeDamagedTiffFiles();
std::vector<TRasterFile> MakeDamagedPngFiles();

}  // namespace kzm::fixtures
