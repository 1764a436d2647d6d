/*
 * Checks the bitmap's memory layout, its shared pixel storage, its conversion from palette to
 * 24-bit colour and its behaviour without pixels. The tests look at raw row addresses and bytes,
 * since the codec and the resampler work on those directly. Reads that must not disturb sharing go
 * through std::as_const, which picks the const ScanLine.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/Bitmap.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

// A row is padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and step by 16,
// while 4 pixels take 12 and need no padding. The step is negative because row 0, the top one,
// lies last in memory.
TEST(Bitmap, RowsAreBottomUpWithPaddedNegativeStep) {
    const struct {
        int width;
        TPixelFormat format;
        size_t stride;
    } cases[] = {{1, TPixelFormat::pf24bit, 4}, {5, TPixelFormat::pf24bit, 16}, {4, TPixelFormat::pf24bit, 12},
                 {1, TPixelFormat::pf8bit, 4},  {5, TPixelFormat::pf8bit, 8},   {8, TPixelFormat::pf8bit, 8}};
    for (const auto& c : cases) {
        TBitmap picture;
        picture.SetPixelFormat(c.format);
        picture.SetHeight(3);
        picture.SetWidth(c.width);
        EXPECT_EQ(picture.RowStep(), -static_cast<ptrdiff_t>(c.stride)) << c.width;
        EXPECT_EQ(picture.ScanLine(1) - picture.ScanLine(0), picture.RowStep());
        EXPECT_EQ(picture.ScanLine(2) - picture.ScanLine(0), 2 * picture.RowStep());
    }
}

TEST(Bitmap, CopiesSharePixelsUntilOneIsWritten) {
    TBitmap original = test::MakeTestPicture(4, 3);
    TBitmap copy;
    copy.Assign(original);
    // Shared pixels: the same row addresses.
    EXPECT_EQ(std::as_const(copy).ScanLine(0), std::as_const(original).ScanLine(0));

    copy.ScanLine(1)[0] ^= 0xFF;  // writing detaches the copy
    EXPECT_NE(std::as_const(copy).ScanLine(0), std::as_const(original).ScanLine(0));
    EXPECT_NE(copy.ScanLine(1)[0], std::as_const(original).ScanLine(1)[0]);
    // A freshly made picture stands for what the original held before the write.
    EXPECT_EQ(test::MakeTestPicture(4, 3).ScanLine(1)[0], std::as_const(original).ScanLine(1)[0]);
}

TEST(Bitmap, PalettePicturesConvertToTheirColours) {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf8bit);
    picture.SetSize(3, 2);
    picture.SetPalette({{10, 20, 30}, {200, 100, 50}});
    uint8_t* top = picture.ScanLine(0);
    top[0] = 0;
    top[1] = 1;
    top[2] = 7;  // beyond the palette: shows black
    picture.SetPixelFormat(TPixelFormat::pf24bit);

    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);
    const uint8_t* row = std::as_const(picture).ScanLine(0);
    // The palette lists red, green, blue, but the pixels come out blue first, so {10, 20, 30}
    // becomes 30, 20, 10.
    const uint8_t expected[] = {30, 20, 10, 50, 100, 200, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(row, row + 9), std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(Bitmap, EmptyPicturesHaveNoRows) {
    TBitmap picture;
    picture.SetSize(0, 5);
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.ScanLine(0), nullptr);
    // A negative width is taken as 0.
    picture.SetSize(-4, 2);
    EXPECT_EQ(picture.Width(), 0);
}

}  // namespace
}  // namespace kzm
