#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/LargeMemory.h"
#include "processing/Orientation.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegImage.h"
#include "processing/JpegLibrary.h"
#include "processing/RawYccRows.h"
#include "processing/Resampler.h"
#include "processing/CopyWriter.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using test::PixelBytes;
using test::SizedPicture;

// The pixel of the upright picture at (x, y), by the orientation's definition in words, so the
// map itself is checked against something other than itself.
const uint8_t* UprightPixel(const TBitmap& stored, int orientation, int x, int y) {
    const int w = stored.Width(), h = stored.Height();
    int sx = x, sy = y;
    switch (orientation) {
        case 2: sx = w - 1 - x; break;                       // mirror left-right
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;       // 180 degrees
        case 4: sy = h - 1 - y; break;                       // mirror top-bottom
        case 5: sx = y; sy = x; break;                       // transpose
        case 6: sx = y; sy = h - 1 - x; break;               // the top row becomes the right column
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;       // transverse
        case 8: sx = w - 1 - y; sy = x; break;               // the top row becomes the left column
    }
    return stored.ScanLine(sy) + 3 * sx;
}

// Tiles of the fast turn and odd sizes: pictures wider and narrower than a tile, not a multiple of
// it, and one pixel thin.
TEST(FastOrient, EveryOrientationIsItsExactPixelPermutation) {
    for (const auto& [w, h] : {std::pair{131, 67}, {64, 64}, {1, 9}, {9, 1}, {200, 3}}) {
        const TBitmap stored = test::MakeTestPicture(w, h);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            TBitmap upright = stored;
            OrientBitmap(upright, orientation);
            const bool swaps = orientation >= 5;
            ASSERT_EQ(upright.Width(), swaps ? h : w);
            ASSERT_EQ(upright.Height(), swaps ? w : h);
            for (int y = 0; y < upright.Height(); ++y)
                for (int x = 0; x < upright.Width(); ++x)
                    ASSERT_EQ(std::memcmp(upright.ScanLine(y) + 3 * x, UprightPixel(stored, orientation, x, y), 3), 0)
                        << w << "x" << h << " orientation " << orientation << " at " << x << "," << y;
        }
    }
}

TEST(FastOrient, GrayPalettePicturesTurnByIndex) {
    TBitmap gray;
    gray.SetPixelFormat(TPixelFormat::pf8bit);
    gray.SetPalette({{0, 0, 0}, {9, 9, 9}, {200, 200, 200}});
    gray.SetSize(70, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 70; ++x) gray.ScanLine(y)[x] = static_cast<uint8_t>((x + y) % 3);
    TBitmap turned = gray;
    OrientBitmap(turned, 6);
    ASSERT_EQ(turned.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(turned.Palette(), gray.Palette());
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(turned.ScanLine(y)[x], gray.ScanLine(4 - x)[y]);
}

// Reductions as the job makes them, a one-column and one-row result, the sizes where the turned
// picture equals the destination, and enlargements whose samples reach the last row and column.
struct ResampleCase {
    int storedW, storedH, destW, destH;
};
constexpr ResampleCase kResampleCases[] = {
    {97, 61, 40, 23}, {61, 97, 17, 40}, {300, 401, 299, 400}, {5, 5, 3, 3}, {40, 30, 1, 7},  {40, 30, 9, 1},
    {33, 21, 21, 33}, {33, 21, 33, 21}, {2, 3, 416, 5},       {4, 3, 9, 11}, {1, 50, 1, 7}, {50, 1, 7, 1},
};

// Turning the picture upright, then resampling it: the plain path every faster one must equal.
TBitmap TurnThenResample(TBitmap picture, int orientation, int destW, int destH) {
    OrientBitmap(picture, orientation);
    TBitmap expected = SizedPicture(destW, destH);
    ResampleBitmap(picture, expected);
    return expected;
}

// Feeding the stored rows one at a time, as the decoder makes them, into a resampler that keeps
// only two of them and reads the stored picture through its orientation, with only the pixels it
// says it samples, must give the bytes of turning the picture upright first and resampling it. Its
// two row buffers take turns, so a row it relied on for longer than that would have been
// overwritten by the next-but-one row.
TEST(RowStreamResampler, EqualsTurningFirstThenResampling) {
    for (const auto& c : kResampleCases) {
        const TBitmap stored = test::MakeTestPicture(c.storedW, c.storedH);
        for (int orientation = 0; orientation <= 9; ++orientation) {
            const int expectedOrientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
            const TBitmap expected = TurnThenResample(stored, expectedOrientation, c.destW, c.destH);
            TBitmap actual = SizedPicture(c.destW, c.destH);
            TRowStreamResampler resampler(c.storedW, c.storedH, orientation, actual);
            for (int y = 0; y < c.storedH; ++y) {
                ASSERT_FALSE(resampler.Finished());
                uint8_t* row = resampler.NextRow();
                // Only the pixels it names as sampled are written; the rest is left as garbage,
                // as the decoder leaves it.
                std::memset(row, 0xA5, static_cast<size_t>(c.storedW) * 3);
                if (resampler.SampledRows().at(static_cast<size_t>(y)))
                    for (int x : resampler.SampledColumns()) std::memcpy(row + 3 * x, stored.ScanLine(y) + 3 * x, 3);
                resampler.RowDone();
            }
            EXPECT_TRUE(resampler.Finished());
            EXPECT_EQ(PixelBytes(actual), PixelBytes(expected)) << c.storedW << "x" << c.storedH << " -> " << c.destW << "x"
                                                        << c.destH << ", orientation " << orientation;
        }
    }
}

// The job resamples while it decodes. Its copy must be the one made from the whole decoded
// picture, for every kind of file the decoder handles in its own way: 8-bit gray rows with their
// palette, four-component rows converted by us, progressive files, colour decoded to 236 colours
// when the screen has 8 bits, and data that ends early; and for a YCbCr picture both ways of
// making its pixels, which the decoder chooses between by their cost (the library's whole rows, or
// only the sampled pixels converted by us).
class StreamedJob : public testing::TestWithParam<std::optional<TYccConversion>> {
protected:
    void SetUp() override { SetYccConversion(GetParam()); }
    void TearDown() override { SetYccConversion(std::nullopt); }
};

INSTANTIATE_TEST_SUITE_P(EachWay, StreamedJob,
                         testing::Values(TYccConversion::LibraryRows, TYccConversion::SampledPixels,
                                         TYccConversion::WholeRows, std::nullopt),
                         [](const testing::TestParamInfo<std::optional<TYccConversion>>& info) {
                             if (!info.param) return std::string("ByCost");
                             switch (*info.param) {
                                 case TYccConversion::LibraryRows: return std::string("LibraryRows");
                                 case TYccConversion::SampledPixels: return std::string("SampledPixels");
                                 case TYccConversion::WholeRows: return std::string("WholeRows");
                             }
                             return std::string();
                         });

TEST_P(StreamedJob, EqualsDecodingTheWholePhotographFirst) {
    using test::TJpegColour;
    std::vector<uint8_t> cut = test::EncodeWithLibjpeg({.width = 300, .height = 700});
    cut.resize(cut.size() * 2 / 3);
    // The file is read in 64 KB blocks: segments the decoder skips, each nearly 64 KB, put the
    // EXIF orientation (which is taken from the bytes read with the header) in the third block.
    std::vector<uint8_t> padded = test::EncodeJpeg(test::MakeTestPicture(500, 700), 90);
    padded = test::WithSegment(padded, test::ExifSegment(6, true));
    for (int n = 0; n < 2; ++n) {
        std::vector<uint8_t> app2(65537, 0x5A);
        app2[0] = 0xFF, app2[1] = 0xE2, app2[2] = 0xFF, app2[3] = 0xFF;
        padded = test::WithSegment(padded, app2);
    }
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        TJPEGPixelFormat depth;
    } cases[] = {
        {"colour", test::EncodeJpeg(test::MakeTestPicture(640, 900), 85), TJPEGPixelFormat::Depth24},
        {"colour-8bit", test::EncodeJpeg(test::MakeTestPicture(640, 900), 85), TJPEGPixelFormat::Depth8},
        {"gray", test::EncodeWithLibjpeg({.width = 333, .height = 801, .colour = TJpegColour::Gray}),
         TJPEGPixelFormat::Depth24},
        {"cmyk", test::EncodeWithLibjpeg({.width = 90, .height = 500, .colour = TJpegColour::Cmyk, .inks = {10, 80, 160, 30}}),
         TJPEGPixelFormat::Depth24},
        {"ycck-plain", test::EncodeWithLibjpeg({.width = 90, .height = 500, .colour = TJpegColour::Ycck, .adobeMarker = false}),
         TJPEGPixelFormat::Depth24},
        {"progressive", test::EncodeWithLibjpeg({.width = 500, .height = 650, .progressive = true}),
         TJPEGPixelFormat::Depth24},
        {"cut-short", cut, TJPEGPixelFormat::Depth24},
        {"exif-after-128-kb", padded, TJPEGPixelFormat::Depth24},
        // The job converts only the pixels the resampler reads, with the library's chroma
        // filter and colour arithmetic: every layout it does so for, with odd sizes (a last chroma
        // column and row of their own), one and two chroma columns, and restart markers.
        {"420-odd", test::EncodeWithLibjpeg({.width = 1001, .height = 803}), TJPEGPixelFormat::Depth24},
        {"422-odd", test::EncodeWithLibjpeg({.width = 999, .height = 805, .lumaSampling = {2, 1}}),
         TJPEGPixelFormat::Depth24},
        {"444-odd", test::EncodeWithLibjpeg({.width = 777, .height = 901, .lumaSampling = {1, 1}}),
         TJPEGPixelFormat::Depth24},
        {"420-one-column", test::EncodeWithLibjpeg({.width = 1, .height = 801}), TJPEGPixelFormat::Depth24},
        {"422-three-columns", test::EncodeWithLibjpeg({.width = 3, .height = 401, .lumaSampling = {2, 1}}),
         TJPEGPixelFormat::Depth24},
        {"420-five-columns", test::EncodeWithLibjpeg({.width = 5, .height = 401}), TJPEGPixelFormat::Depth24},
        {"420-restarts-progressive",
         test::EncodeWithLibjpeg({.width = 640, .height = 481, .progressive = true, .restartInterval = 3}),
         TJPEGPixelFormat::Depth24},
        {"440-odd", test::EncodeWithLibjpeg({.width = 400, .height = 901, .lumaSampling = {1, 2}}),
         TJPEGPixelFormat::Depth24},
        {"440-restarts", test::EncodeWithLibjpeg({.width = 333, .height = 1203, .restartInterval = 2, .lumaSampling = {1, 2}}),
         TJPEGPixelFormat::Depth24},
    };
    for (const auto& c : cases) {
        TDecodeSettings decoding;
        decoding.outputDepth = c.depth;
        test::TempDir dir;
        const std::string name = std::string(c.name) + ".jpg";
        test::WriteFileBytes(dir.File(name), c.bytes);

        TBitmap whole;
        ASSERT_TRUE(LoadJpegFile(whole, dir.Path().string() + "/", name, decoding)) << c.name;
        ASSERT_GT(whole.Height(), 400) << c.name;
        TBitmap reduced = SizedPicture(ReducedWidth(400, whole.Width(), whole.Height()), 400);
        ResampleBitmap(whole, reduced);
        ASSERT_TRUE(SaveJpegFile(reduced, dir.Path().string() + "/", "expected.jpg", kCopyQuality)) << c.name;

        if (std::string(c.name) == "exif-after-128-kb") {
            ASSERT_EQ(whole.Width(), 700) << "the orientation was not found";
        }
        for (const TCopyWriting writing : {TCopyWriting::WhileReading, TCopyWriting::AfterReading}) {
            const TResizeResult result = ResizePhotograph(dir.File(name), 400, TResizeSettings{decoding, writing});
            ASSERT_EQ(result.outcome, TResizeOutcome::Written) << c.name;
            EXPECT_EQ(test::ReadFileBytes(result.outputPath), test::ReadFileBytes(dir.File("expected.jpg"))) << c.name;
        }
    }
}

// Noise, encoded with the library directly in the given chroma layout at a middling quality, so
// that decoded samples overshoot and every clamp of the colour conversion is taken.
std::vector<uint8_t> EncodeNoise(int width, int height, int lumaAcross, int lumaDown) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint32_t state = 12345u + static_cast<uint32_t>(width * 31 + lumaAcross * 7 + lumaDown);
    for (auto& byte : rgb) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 60, TRUE);
    cinfo.comp_info[0].h_samp_factor = lumaAcross;
    cinfo.comp_info[0].v_samp_factor = lumaDown;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Reads every pixel of every row, while naming them as sampled, so that the decoder makes each
// one the way it is told to.
class EveryPixelSink : public TPictureSink {
public:
    TRowRequest Begin(const TPictureHeader& picture) override {
        width_ = picture.width;
        rows_.assign(static_cast<size_t>(picture.height), true);
        columns_.resize(static_cast<size_t>(picture.width));
        for (int x = 0; x < picture.width; ++x) columns_[static_cast<size_t>(x)] = x;
        pixels.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
        return {TRowFormat::Bgr, &rows_, &columns_};
    }
    uint8_t* RowTarget(int y) noexcept override { return pixels.data() + static_cast<size_t>(y) * width_ * 3; }
    bool RowDone(int) noexcept override { return true; }
    std::vector<uint8_t> pixels;

private:
    int width_ = 0;
    std::vector<bool> rows_;
    std::vector<int> columns_;
};

// Each of our ways of making the pixels gives the library's own bytes for every pixel of every
// layout, at widths around the 16-pixel steps of the whole-row conversion, where its last pixels
// are made one at a time, and at the picture's edges, where the chroma filter repeats the edge.
TEST(YccConversion, EveryPixelEqualsTheLibrarysOwnConversion) {
    for (const auto& [across, down] : {std::pair{1, 1}, {2, 1}, {2, 2}, {1, 2}}) {
        for (const int width : {6, 15, 16, 17, 31, 32, 33, 47, 50, 257}) {
            const std::vector<uint8_t> jpeg = EncodeNoise(width, 37, across, down);
            const auto decode = [&](TYccConversion conversion) {
                SetYccConversion(conversion);
                TMemoryStream stream;
                stream.WriteBuffer(jpeg.data(), jpeg.size());
                stream.SetPosition(0);
                EveryPixelSink sink;
                DecodeJpeg(stream, stream.Size(), TDecodeSettings{}, sink);
                SetYccConversion(std::nullopt);
                return sink.pixels;
            };
            const std::vector<uint8_t> library = decode(TYccConversion::LibraryRows);
            for (const TYccConversion way : {TYccConversion::SampledPixels, TYccConversion::WholeRows})
                EXPECT_EQ(decode(way), library) << across << "x" << down << " width " << width << " way "
                                                << static_cast<int>(way);
        }
    }
}

// The block source hands the decoder exactly the bytes the file had when it was opened. A file
// that holds only half its picture's data decodes as a photograph cut short (the rest of the
// picture gray); the same bytes in a file whose size said more (it shrank after it was opened, or
// could not be read) are the library's file-read error, never a picture made of whatever came.
TEST(StreamedFile, AFileThatEndsBeforeItsSizeIsAReadError) {
    struct CountingRows {
        std::vector<uint8_t> row;
        int rows = 0;
    };
    std::vector<uint8_t> half = test::EncodeJpeg(test::MakeTestPicture(300, 500), 90);
    const uint64_t fullSize = half.size();
    half.resize(half.size() / 2);
    for (const uint64_t claimed : {uint64_t{half.size()}, fullSize}) {
        TMemoryStream stream;
        stream.WriteBuffer(half.data(), half.size());
        stream.SetPosition(0);
        JpegDecompressor decompressor;
        JpegStreamSource source;
        jpeg_decompress_struct* cinfo = &decompressor.cinfo;
        CountingRows sink;
        JSAMPROW row = nullptr;
        const bool ok = RunGuarded(decompressor.error, [&] {
            decompressor.Create();
            AttachStreamSource(cinfo, source, stream, claimed);
            jpeg_read_header(cinfo, TRUE);
            jpeg_start_decompress(cinfo);
            sink.row.resize(size_t{cinfo->output_width} * 3);
            row = sink.row.data();
            while (cinfo->output_scanline < cinfo->output_height) sink.rows += jpeg_read_scanlines(cinfo, &row, 1);
            jpeg_finish_decompress(cinfo);
        });
        if (claimed == half.size()) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(sink.rows, 500);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(decompressor.error.pub.msg_code, JERR_FILE_READ);
        }
    }
}

// Large pictures come from a different allocator (huge-page mappings): they start black, keep
// the copy-on-write rule and survive resizing.
TEST(LargePixelBuffer, StartsBlackAndCopiesOnWrite) {
    TBitmap big;
    big.SetSize(1500, 700);  // 3 MB, over the 2 MB line
    for (int y : {0, 350, 699}) {
        const uint8_t* row = big.ScanLine(y);
        for (ptrdiff_t i = 0; i < -big.RowStep(); ++i) ASSERT_EQ(row[i], 0) << "row " << y;
    }
    big.ScanLine(699)[4499] = 7;
    TBitmap copy = big;
    EXPECT_EQ(std::as_const(copy).ScanLine(0), std::as_const(big).ScanLine(0));  // shared
    copy.ScanLine(0)[0] = 1;
    EXPECT_NE(std::as_const(copy).ScanLine(0), std::as_const(big).ScanLine(0));
    EXPECT_EQ(big.ScanLine(0)[0], 0);
    EXPECT_EQ(copy.ScanLine(699)[4499], 7);
    big.SetSize(2100, 1000);
    EXPECT_EQ(big.ScanLine(999)[6299], 0);
}

// A thread hands the blocks it frees out again: a block that comes back must be as zeroed as a
// fresh one, and blocks of other lengths or on another thread are never handed out in its place.
TEST(LargePixelBuffer, AFreedBlockComesBackZeroedOnlyForItsLength) {
    constexpr size_t kSize = 300 * 1024;
    auto* first = static_cast<uint8_t*>(MapLargeBlock(kSize));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xA5, kSize);
    FreeLargeBlock(first, kSize);
    std::thread([&] {
        auto* other = static_cast<uint8_t*>(MapLargeBlock(kSize));
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, first);
        FreeLargeBlock(other, kSize);
    }).join();
    auto* longer = static_cast<uint8_t*>(MapLargeBlock(kSize + 8192));
    EXPECT_NE(longer, first);
    auto* again = static_cast<uint8_t*>(MapLargeBlock(kSize - 100));  // the same mapped length
    ASSERT_EQ(again, first);
    for (size_t i = 0; i < kSize - 100; ++i) ASSERT_EQ(again[i], 0) << "byte " << i;
    FreeLargeBlock(again, kSize - 100);
    FreeLargeBlock(longer, kSize + 8192);
}

}  // namespace
}  // namespace kzm
