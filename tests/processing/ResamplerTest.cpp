/*
 * Checks ResampleBitmap against values worked out by hand in 16.16 fixed point. Each test fills a
 * source, sizes a destination, whose dimensions set the scale, and compares bytes after the call.
 * Along each axis the sampling step is (source size - 1) * 65536 / destination size, starting at
 * position 0, and four neighbouring pixels are blended with the result cut down to a whole number.
 * Equal sizes, single rows or columns and enlargement are tested apart because they strain that
 * rule.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Bitmap.h"
#include "processing/Resampler.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

// A picture whose three bytes all hold value(x, y).
template <class F>
TBitmap GrayRamp(int width, int height, F value) {
    TBitmap picture;
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.ScanLine(y);
        // The cast keeps only the low 8 bits, so a ramp must stay within 255 to remain a ramp; 10
        // * x + 30 * y over 7 x 7 peaks at 240.
        for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(value(x, y));
    }
    return picture;
}

TBitmap Destination(int width, int height) { return test::SizedPicture(width, height); }

// Channels 0, 1 and 2 are blue, green and red.
uint8_t Byte(const TBitmap& picture, int x, int y, int channel = 0) {
    return std::as_const(picture).ScanLine(y)[3 * x + channel];
}

TEST(Resampler, FiveByFiveToThreeByThreeGivesTheWorkedTable) {
    TBitmap source = GrayRamp(5, 5, [](int x, int y) { return 10 * x + 50 * y; });
    TBitmap destination = Destination(3, 3);
    ResampleBitmap(source, destination);
    // The step is 4 * 65536 / 3 = 87381. Column 2 starts at 174762, which is source column 2 plus
    // 43690/65536, so the top row gives 20 + 6.67 = 26.67, cut to 26 rather than rounded to 27.
    const int expected[3][3] = {{0, 13, 26}, {66, 80, 93}, {133, 146, 160}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(Byte(destination, i, j, c), expected[j][i]) << i << "," << j;
}

TEST(Resampler, OneStepReductionCopiesAndDropsTheLastRowAndColumn) {
    TBitmap source = test::MakeTestPicture(401, 401);
    // The step is 400 * 65536 / 400, exactly one pixel, so the last position is 399 and row and
    // column 400 are never the main sample.
    TBitmap destination = Destination(400, 400);
    ResampleBitmap(source, destination);
    for (int y = 0; y < 400; y += 37)
        for (int x = 0; x < 400; x += 41)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(Byte(destination, x, y, c), Byte(source, x, y, c)) << x << "," << y;
}

TEST(Resampler, EqualSizesGiveAnExactCopy) {
    // The usual step would be 6 * 65536 / 7 = 56174 for a width of 7, which would blend
    // neighbours, so an exact copy cannot come from ordinary sampling.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}}) {
        TBitmap source = test::MakeTestPicture(w, h);
        TBitmap destination = Destination(w, h);
        ResampleBitmap(source, destination);
        // Just the 3 * w pixel bytes are compared; any padding after them in a row is not part of
        // the picture.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(0, std::memcmp(std::as_const(destination).ScanLine(y), std::as_const(source).ScanLine(y), 3 * w));
    }
}

TEST(Resampler, UniformColourStaysExact) {
    // The channels sit at both ends of the range. Weights adding up to less than 65536 would turn
    // 1 into 0; adding up to 65537 they still give 255 * 65537 >> 16 = 255.
    TBitmap source = test::MakeSolidPicture(97, 61, 255, 128, 1);
    TBitmap destination = Destination(13, 7);
    ResampleBitmap(source, destination);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            EXPECT_EQ(Byte(destination, x, y, 0), 255);
            EXPECT_EQ(Byte(destination, x, y, 1), 128);
            EXPECT_EQ(Byte(destination, x, y, 2), 1);
        }
}

TEST(Resampler, ChannelsAreInterpolatedSeparately) {
    TBitmap source = test::MakeSolidPicture(4, 4, 10, 20, 30);
    source.ScanLine(0)[3 * 1 + 2] = 250;  // only the red byte of one pixel changes
    TBitmap destination = Destination(2, 2);
    ResampleBitmap(source, destination);
    // xstep = ystep = MulDiv(3, 65536, 2) = 98304: pixel (1, 0) samples column 1.5 of row 0.
    EXPECT_EQ(Byte(destination, 1, 0, 0), 10);
    EXPECT_EQ(Byte(destination, 1, 0, 1), 20);
    // Columns 1 and 2 share the upper row's weight equally, and the lower row adds a weight of 1
    // in total: 9175070 >> 16 = 140.
    EXPECT_EQ(Byte(destination, 1, 0, 2), (250 * 32768 + 30 * 32768 + 30 * 1 + 30 * 0) >> 16);
}

TEST(Resampler, SingleRowAndSingleColumnSources) {
    // One row: both source rows are row 0 (weights 65536 and 1), every destination row alike.
    TBitmap row = GrayRamp(9, 1, [](int x, int) { return 20 * x; });
    TBitmap fromRow = Destination(4, 3);
    ResampleBitmap(row, fromRow);
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Byte(fromRow, x, y), Byte(fromRow, x, 0));
    EXPECT_EQ(Byte(fromRow, 0, 0), 0);
    EXPECT_EQ(Byte(fromRow, 1, 0), 40);  // xstep = 131072: column 2 exactly

    // One column: no right neighbour contributes; every destination column alike.
    TBitmap column = GrayRamp(1, 9, [](int, int y) { return 25 * y; });
    TBitmap fromColumn = Destination(3, 4);
    ResampleBitmap(column, fromColumn);
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 3; ++x) EXPECT_EQ(Byte(fromColumn, x, y), Byte(fromColumn, 0, y));
    EXPECT_EQ(Byte(fromColumn, 0, 0), 0);  // 0 * 65536 + 25 * 1 >> 16
    // The vertical step is 8 * 65536 / 4 = 131072, so row 1 samples source row 2, which holds 50.
    // The horizontal step is 0, as the source is one column wide.
    EXPECT_EQ(Byte(fromColumn, 0, 1), 50);
}

TEST(Resampler, OneRowOrOneColumnDestinationsSampleTheFirstRowAndColumn) {
    // 7 x 7 to 3 wide or 3 high: the steps are exactly two source pixels.
    TBitmap source = GrayRamp(7, 7, [](int x, int y) { return 10 * x + 30 * y; });
    // With one destination row the vertical step is six source rows, but sampling starts at 0, so
    // that step is never taken.
    TBitmap oneRow = Destination(3, 1);
    ResampleBitmap(source, oneRow);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Byte(oneRow, i, 0), Byte(source, 2 * i, 0)) << i;

    TBitmap oneColumn = Destination(1, 3);
    ResampleBitmap(source, oneColumn);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Byte(oneColumn, 0, j), Byte(source, 0, 2 * j)) << j;
}

TEST(Resampler, GrayPaletteSourceIsConvertedFirst) {
    TBitmap gray;
    gray.SetPixelFormat(TPixelFormat::pf8bit);
    gray.SetSize(4, 4);
    std::vector<TPaletteEntry> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    gray.SetPalette(palette);
    for (int y = 0; y < 4; ++y) std::memset(gray.ScanLine(y), 90, 4);
    TBitmap destination = Destination(2, 2);
    ResampleBitmap(gray, destination);
    // The conversion happens in the caller's own bitmap, so a source passed in with a palette is
    // 24-bit afterwards.
    EXPECT_EQ(gray.PixelFormat(), TPixelFormat::pf24bit);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Byte(destination, 1, 1, c), 90);
}

TEST(Resampler, EnlargementNeverReadsOutsideTheSource) {
    // A source 2 wide enlarged to 416 carries its last samples onto the last column with a
    // non-zero fraction; the right neighbour is then the last column itself.
    TBitmap source = GrayRamp(2, 2, [](int x, int) { return x == 0 ? 0 : 200; });
    // The step 65536 / 416 = 157.5 is rounded up to 158, so column 415 lands on 65570: source
    // column 1 plus a fraction of 34, just past the last sample.
    TBitmap destination = Destination(416, 3);
    ResampleBitmap(source, destination);
    EXPECT_EQ(Byte(destination, 415, 0), 200);
    EXPECT_EQ(Byte(destination, 0, 2), 0);
}

}  // namespace
}  // namespace kzm
