/*
 * Tests how a photograph's EXIF orientation, 1 to 8, is found in bytes, applied to pixels and
 * carried through loading and resizing. The first two tests build EXIF data in memory, some of it
 * spoilt or cut short, and expect 1, upright, wherever no usable value is there. The permutation
 * test pins down where each value moves single pixels. The last two write JPEG files into a
 * temporary folder and check the same turns through LoadJpegFile and ResizePhotograph.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "processing/Orientation.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using test::ExifSegment;
using test::WithSegment;

TEST(ExifOrientation, ReadsTheTagAndTreatsAnythingDoubtfulAsUpright) {
    const auto plain = test::EncodeJpeg(test::MakeTestPicture(8, 8));
    const auto read = [](const std::vector<uint8_t>& bytes) { return ReadExifOrientation(bytes.data(), bytes.size()); };

    // Both byte orders must give the same number: a 6 read the wrong way round would be 1536 and
    // fall out of range.
    for (int o = 1; o <= 8; ++o) {
        EXPECT_EQ(read(WithSegment(plain, ExifSegment(o, false))), o) << "little-endian " << o;
        EXPECT_EQ(read(WithSegment(plain, ExifSegment(o, true))), o) << "big-endian " << o;
    }
    EXPECT_EQ(read(plain), 1) << "no EXIF";
    EXPECT_EQ(read(WithSegment(plain, ExifSegment(9, false))), 1) << "out of range";
    EXPECT_EQ(read(WithSegment(plain, ExifSegment(0, true))), 1) << "out of range";
    EXPECT_EQ(read(WithSegment(plain, ExifSegment(6, false, 4))), 1) << "not a SHORT";

    auto badOffset = ExifSegment(6, false);
    // Bytes 14 to 17 hold the offset, low byte first, counted from the TIFF structure's start at
    // byte 10. 0xF0 in the low byte makes it 240.
    badOffset[14] = 0xF0;  // first IFD offset far beyond the segment
    EXPECT_EQ(read(WithSegment(plain, badOffset)), 1);

    auto lyingLength = ExifSegment(6, false);
    // Byte 2 is the high byte of the big-endian segment length, so the segment now claims at least
    // 65280 bytes. It is put last in the file, straight after the start marker, so that nothing
    // follows to make the claim true.
    lyingLength[2] = 0xFF;  // segment claims to run past the end of the file
    std::vector<uint8_t> cut = {0xFF, 0xD8};
    cut.insert(cut.end(), lyingLength.begin(), lyingLength.end());
    EXPECT_EQ(read(cut), 1);
    for (size_t n = 0; n < cut.size(); ++n) EXPECT_EQ(ReadExifOrientation(cut.data(), n), 1) << n;

    // After the frame header an EXIF segment is not the photograph's.
    size_t sof = 2;
    while (!(plain[sof] == 0xFF && plain[sof + 1] == 0xC0)) ++sof;
    // The insertion point is just past the frame header: two marker bytes plus the big-endian
    // length, which counts its own two bytes.
    EXPECT_EQ(read(WithSegment(plain, ExifSegment(6, false), sof + 2 + (plain[sof + 2] << 8 | plain[sof + 3]))), 1);
}

// The EXIF block as other formats keep it: the TIFF structure itself (ExifSegment's after its
// 10 bytes of marker, length and "Exif\0\0"), or with "Exif\0\0" still in front.
TEST(ExifOrientation, ReadsABlockHeldOnItsOwn) {
    const auto block = [](int orientation, bool bigEndian, bool prefix) {
        const std::vector<uint8_t> segment = ExifSegment(orientation, bigEndian);
        // Starting at byte 4 skips the marker and length but keeps "Exif\0\0"; starting at byte 10
        // leaves the bare TIFF structure.
        return std::vector<uint8_t>(segment.begin() + (prefix ? 4 : 10), segment.end());
    };
    const auto read = [](const std::vector<uint8_t>& bytes) { return ReadExifBlockOrientation(bytes.data(), bytes.size()); };
    for (int o = 1; o <= 8; ++o)
        for (const bool bigEndian : {false, true})
            for (const bool prefix : {false, true}) EXPECT_EQ(read(block(o, bigEndian, prefix)), o) << o << bigEndian << prefix;
    EXPECT_EQ(read(block(9, false, false)), 1) << "out of range";
    EXPECT_EQ(ReadExifBlockOrientation(nullptr, 0), 1);
    // Big-endian, the value 6 is stored as 00 06. With 25 bytes only its zero half is present,
    // which must still count as missing.
    const std::vector<uint8_t> whole = block(6, true, true);
    // Cut short: upright until the tag's value (bytes 24 and 25 after the prefix) is all there.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_EQ(ReadExifBlockOrientation(whole.data(), n), n < 26 ? 1 : 6) << "cut at " << n;
}

TEST(ExifOrientation, PermutesPixelsExactly) {
    // Stored 3 x 2, pixels numbered 0..5 row by row, in 8-bit form so each pixel is one byte.
    TBitmap stored;
    stored.SetPixelFormat(TPixelFormat::pf8bit);
    stored.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) stored.ScanLine(y)[x] = static_cast<uint8_t>(3 * y + x);
    // The stored rows are 0 1 2 and 3 4 5. For orientation 6 the left column, read from the bottom
    // up, becomes the top row: 3 0, then 4 1, then 5 2. Values 5 to 8 swap width and height; 1 to
    // 4 keep them.
    const struct {
        int orientation, width, height;
        std::vector<uint8_t> pixels;  // upright, row by row
    } cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
    };
    for (const auto& c : cases) {
        // OrientBitmap changes its argument in place, so each case starts from a fresh copy of the
        // stored picture.
        TBitmap picture = stored;
        OrientBitmap(picture, c.orientation);
        // The sizes are asserted, not just expected, because the loops below read by the expected
        // size and would leave a picture of another shape.
        ASSERT_EQ(picture.Width(), c.width) << c.orientation;
        ASSERT_EQ(picture.Height(), c.height) << c.orientation;
        std::vector<uint8_t> pixels;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) pixels.push_back(std::as_const(picture).ScanLine(y)[x]);
        EXPECT_EQ(pixels, c.pixels) << "orientation " << c.orientation;
    }
}

TEST(ExifOrientation, LoadedPhotographsAreUpright) {
    // Stored 64 x 32 with four solid quadrants: red, green above; blue, white below.
    enum Colour { R, G, B, W };
    // Bytes are in blue, green, red order. The rows follow Colour, whose values equal the stored
    // quadrant numbers, so one table serves both painting and checking.
    const uint8_t bgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    TBitmap stored;
    stored.SetSize(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int quadrant = (y < 16 ? 0 : 2) + (x < 32 ? 0 : 1);
            std::memcpy(stored.ScanLine(y) + 3 * x, bgr[quadrant], 3);
        }
    // The colour borders lie at x = 32 and y = 16, multiples of 16, so no JPEG coding block of 8
    // or 16 pixels mixes two colours.
    const auto file = test::EncodeJpeg(stored, 100);
    const struct {
        int orientation, width, height;
        Colour topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {{1, 64, 32, R, G, B, W}, {2, 64, 32, G, R, W, B}, {3, 64, 32, W, B, G, R}, {4, 64, 32, B, W, R, G},
                 {5, 32, 64, R, B, G, W}, {6, 32, 64, B, R, W, G}, {7, 32, 64, W, G, B, R}, {8, 32, 64, G, W, R, B}};
    test::TempDir dir;
    for (const auto& c : cases) {
        std::string name = "o";
        name += std::to_string(c.orientation);
        name += ".jpg";
        // Even orientations are written big-endian and odd ones little-endian, so both byte orders
        // also pass through a real file.
        test::WriteFileBytes(dir.File(name), WithSegment(file, ExifSegment(c.orientation, c.orientation % 2 == 0)));
        TBitmap picture;
        ASSERT_TRUE(LoadJpegFile(picture, dir.Path().string() + "/", name));
        ASSERT_EQ(picture.Width(), c.width) << c.orientation;
        ASSERT_EQ(picture.Height(), c.height) << c.orientation;
        // JPEG is lossy, so each channel may be off by up to 8, far less than the 255 between
        // differing channels of these colours.
        const auto near = [&](int x, int y, Colour colour) {
            const uint8_t* p = std::as_const(picture).ScanLine(y) + 3 * x;
            for (int i = 0; i < 3; ++i)
                if (std::abs(p[i] - bgr[colour][i]) > 8) return false;
            return true;
        };
        EXPECT_TRUE(near(4, 4, c.topLeft)) << c.orientation;
        // Subtracting 5 gives the mirror of position 4: in a width of 64 it is column 59, with
        // four pixels beyond it.
        EXPECT_TRUE(near(c.width - 5, 4, c.topRight)) << c.orientation;
        EXPECT_TRUE(near(4, c.height - 5, c.bottomLeft)) << c.orientation;
        EXPECT_TRUE(near(c.width - 5, c.height - 5, c.bottomRight)) << c.orientation;
    }
}

TEST(ExifOrientation, HeightIsMeasuredUpright) {
    // Stored 900 x 390 but shown turned: upright it is 390 x 900, so it is reduced to 173 x 400.
    test::TempDir dir;
    const auto file = test::EncodeJpeg(test::MakeTestPicture(900, 390));
    test::WriteFileBytes(dir.File("sideways.jpg"), WithSegment(file, ExifSegment(6, true)));
    // By its stored height of 390 the photograph would be passed over as not taller than 400. The
    // width is 390 * 400 / 900 = 173.33, rounded to 173.
    const TResizeResult result = ResizePhotograph(dir.File("sideways.jpg"), 400);
    ASSERT_EQ(result.outcome, TResizeOutcome::Written);
    TBitmap written;
    // Loading applies any orientation in the file, so a copy that still carried the 6 would come
    // back as 400 x 173 and fail here.
    ASSERT_TRUE(LoadJpegFile(written, dir.Path().string() + "/", "sideways_kzm.jpg"));
    EXPECT_EQ(written.Width(), 173);
    EXPECT_EQ(written.Height(), 400);
}

}  // namespace
}  // namespace kzm
