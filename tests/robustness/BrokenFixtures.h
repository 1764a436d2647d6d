#pragma once
// Damaged, hostile and unusual JPEG files, made from small generated pictures, each with what the
// program is expected to do with it. The robustness tests run the resize job over every one of
// them, the fuzz targets replay them, and kzm-broken-fixtures writes them into a folder (seed
// corpus, and the bomb files for timing by hand).
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::test {

enum class TExpected {
    Resized,          // the job writes a copy 400 pixels high
    NotTaller,        // read and decoded, but not taller than 400 pixels: left alone
    RefusedAtHeader,  // reading the file already raises EJPEG (no pixel work at all)
    FailsToDecode,    // the header reads, decoding raises EJPEG; the job passes the file over
};

struct TBrokenFixture {
    std::string name;  // also the file name (without ".jpg") when written out
    std::vector<uint8_t> bytes;
    TExpected expected;
};

// Every fixture of the table; each is small (at most a few hundred kilobytes) and cheap to run.
std::vector<TBrokenFixture> MakeBrokenFixtures();

// Larger versions of the bombs, for timing by hand (kzm-broken-fixtures DIR --bombs): a file of
// under 1 KB that claims 49157 x 27397 pixels, a scan bomb of 20000 scans over 4096 x 4096
// pixels, and a short file that claims a picture just inside the size limit.
std::vector<TBrokenFixture> MakeBombFixtures();

// Building blocks, shared with the codec's colour tests.
enum class TJpegColour { Gray, YCbCr, Cmyk, Ycck, TwoComponents };
struct TLibjpegOptions {
    int width = 48;
    int height = 440;
    TJpegColour colour = TJpegColour::YCbCr;
    bool progressive = false;
    bool adobeMarker = true;   // four-component files: write the Adobe APP14 segment
    int restartInterval = 0;   // in MCUs; 0 = none
    int quality = 90;
    // Colour files: the luma's sampling factors across and down (chroma 1 x 1): 2 x 2 is 4:2:0,
    // 2 x 1 is 4:2:2, 1 x 1 is 4:4:4.
    int lumaSampling[2] = {2, 2};
    // For four-component files: every pixel gets these ink values, as they are stored in the file,
    // or, with varyInks, inks that vary over the picture as colour files' samples do.
    uint8_t inks[4] = {0, 0, 0, 0};
    bool varyInks = false;
};
// Encodes a generated picture with libjpeg directly (for what the codec itself never writes:
// progressive, gray, four- and two-component files).
std::vector<uint8_t> EncodeWithLibjpeg(const TLibjpegOptions& options);

// Offset of the first marker segment with this code (0xC0 for SOF0 ...), walking the segments from
// the start; npos when it is not found before the first scan's data.
size_t FindSegment(const std::vector<uint8_t>& jpeg, uint8_t marker);
// Offset of the first byte of entropy-coded data (just after the first SOS segment).
size_t FirstScanData(const std::vector<uint8_t>& jpeg);
// The file with its SOF dimensions replaced.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);
// A progressive file with `extraScans` empty DC refinement scans appended before its end marker.
std::vector<uint8_t> WithExtraScans(const std::vector<uint8_t>& progressive, int extraScans);

}  // namespace kzm::test
