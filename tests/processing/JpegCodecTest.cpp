/*
 * Exercises the JPEG codec through memory streams, files and the picture registry. A picture goes
 * in with CopyFromBitmap and is encoded on writing, while a file goes in as bytes whose header is
 * parsed on reading and whose pixels are decoded on request. Many tests therefore check when an
 * error or a setting takes effect as well as the result. The default settings are shared by the
 * whole program, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <jerror.h>
#include <jpeglib.h>

#include <set>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/JpegImage.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using test::EncodeJpeg;
using test::MakeTestPicture;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;


// Writing leaves the stream at its end, so it is rewound before the codec reads it.
void ReadInto(TJPEGImage& jpeg, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), bytes.size());
    stream.SetPosition(0);
    jpeg.ReadFromStream(stream);
}

std::vector<uint8_t> WriteOut(TJPEGImage& jpeg) {
    TMemoryStream stream;
    jpeg.WriteToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// Marker segments of a JPEG file up to the first scan: (marker, body).
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Segments(const std::vector<uint8_t>& file) {
    // Starts past the two-byte start marker. The stored length counts its own two bytes but not
    // the marker, so a quantisation table with length 67 has a body of 65 bytes, from at + 4 up to
    // at + 2 + length.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> out;
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        const size_t length = (file[at + 2] << 8) | file[at + 3];
        out.push_back({marker, std::vector<uint8_t>(file.begin() + at + 4, file.begin() + at + 2 + length)});
        // Entropy-coded data follows the scan header and has no length field, so the walk cannot
        // go on past it.
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    return out;
}

class JpegCodec : public ::testing::Test {
protected:
    // InitializeJpegCodec changes the default output depth, and without the reset on both sides
    // that would leak from one test into another.
    void SetUp() override { DefaultJPEGSettings = TJPEGSettings{}; }
    void TearDown() override { DefaultJPEGSettings = TJPEGSettings{}; }
};

TEST_F(JpegCodec, DecodesToBlueGreenRedBytes) {
    const auto file = EncodeJpeg(test::MakeSolidPicture(32, 16, 0, 0, 255), 95);  // pure red
    TJPEGImage jpeg;
    ReadInto(jpeg, file);
    TBitmap picture;
    jpeg.CopyToBitmap(picture);
    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(picture.Width(), 32);
    ASSERT_EQ(picture.Height(), 16);
    // Row 7, pixel 9, at three bytes a pixel. The bounds leave a little room because JPEG is lossy
    // even for a single flat colour.
    const uint8_t* pixel = std::as_const(picture).ScanLine(7) + 3 * 9;
    EXPECT_LE(pixel[0], 4);
    EXPECT_LE(pixel[1], 4);
    EXPECT_GE(pixel[2], 250);
}

// That reading parses only the header shows in the broken-file table: files refused while read
// and files that fail only when decoded.
TEST_F(JpegCodec, ReadingGivesTheHeaderAndDecodesOnceOnRequest) {
    TJPEGImage jpeg;
    ReadInto(jpeg, EncodeJpeg(MakeTestPicture(21, 13)));
    EXPECT_EQ(jpeg.PixelWidth(), 21);
    EXPECT_EQ(jpeg.PixelHeight(), 13);
    EXPECT_FALSE(jpeg.Compressed()->IsGray);
    // The same address twice means the decoded bitmap is kept in the object and handed out again.
    TBitmap& first = jpeg.DecodedBitmap();
    EXPECT_EQ(&first, &jpeg.DecodedBitmap());
}

TEST_F(JpegCodec, WritingAnUnchangedReadObjectGivesTheSameBytes) {
    auto file = EncodeJpeg(MakeTestPicture(40, 30), 60);
    // The segment goes right after the start marker, and its length 5 is two length bytes plus
    // three letters. Encoding anew would lose it, so equal bytes prove that the bytes read were
    // passed through.
    file.insert(file.begin() + 2, {0xFF, 0xFE, 0x00, 0x05, 'a', 'b', 'c'});  // a comment we would never write
    TJPEGImage jpeg;
    ReadInto(jpeg, file);
    TBitmap ignored;
    jpeg.CopyToBitmap(ignored);  // decoding keeps the bytes
    // A new quality must not discard the bytes read. The file was made at 60, so encoding again at
    // 100 would show.
    jpeg.SetQuality(100);
    EXPECT_EQ(WriteOut(jpeg), file);
    EXPECT_EQ(WriteOut(jpeg), file);
}

TEST_F(JpegCodec, FileLayoutAtQuality100) {
    const auto file = EncodeJpeg(MakeTestPicture(17, 9), 100);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);

    std::vector<uint8_t> markers;
    for (const auto& [marker, body] : Segments(file)) markers.push_back(marker);
    // In order: the JFIF header, two quantisation tables, the baseline frame header, four Huffman
    // tables and the scan header. Each table has a segment of its own, and a writer that merged
    // them would fail here.
    EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));

    const auto segments = Segments(file);
    const std::vector<uint8_t> jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(segments[0].second, jfif);
    for (int table = 0; table < 2; ++table) {
        const auto& dqt = segments[1 + table].second;
        ASSERT_EQ(dqt.size(), 65u);
        EXPECT_EQ(dqt[0], table);  // 8-bit entries, table number
        // At quality 100 the scaled entries would all fall to 0 and are raised to 1, the finest
        // step there is.
        for (size_t i = 1; i < dqt.size(); ++i) ASSERT_EQ(dqt[i], 1) << "table " << table << " entry " << i;
    }
    // Eight-bit samples, then height 9 before width 17, each high byte first, then three
    // components. Each component has its number, its sampling and its table: 0x22 gives brightness
    // twice the resolution of the two colour components in both directions.
    const std::vector<uint8_t> sof = {8, 0, 9, 0, 17, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(segments[3].second, sof);
    const std::vector<uint8_t> dhtClasses = {segments[4].second[0], segments[5].second[0], segments[6].second[0],
                                             segments[7].second[0]};
    // The high half of each byte tells DC (0) from AC (1) and the low half is the table number, so
    // both brightness tables come before both colour tables.
    EXPECT_EQ(dhtClasses, (std::vector<uint8_t>{0x00, 0x10, 0x01, 0x11}));
    // One scan carries all three components and the full coefficient range 0 to 63, as a
    // sequential file needs.
    const std::vector<uint8_t> sos = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(segments[8].second, sos);
}

TEST_F(JpegCodec, QualityFollowsTheLibraryRule) {
    const TBitmap picture = MakeTestPicture(24, 16);
    // A negative quality leaves the setting untouched, so at(-1) shows the default.
    const auto at = [&](int quality) {
        TJPEGImage jpeg;
        jpeg.CopyFromBitmap(picture);
        if (quality >= 0) jpeg.SetQuality(static_cast<unsigned>(quality));
        return WriteOut(jpeg);
    };
    const auto byDefault = at(-1);
    EXPECT_EQ(byDefault, at(90));
    // Standard luminance table scaled by 20 at quality 90: 16 -> 3, 11 -> 2, 10 -> 2, 99 -> 20.
    const auto dqt = Segments(byDefault)[1].second;
    // Byte 0 of the body is the table number, so the 64 entries sit at 1 to 64. Scaling rounds to
    // the nearest: (16 * 20 + 50) / 100 is 3.
    EXPECT_EQ(dqt[1], 3);
    EXPECT_EQ(dqt[2], 2);
    EXPECT_EQ(dqt[3], 2);
    EXPECT_EQ(dqt[64], 20);
    // Quality is clamped to 1 to 100 instead of being refused. The last check shows that 99 is
    // still a step of its own: there the scale is 2, and the entry 99 becomes (99 * 2 + 50) / 100
    // = 2, where quality 100 gives 1.
    EXPECT_EQ(at(0), at(1));
    EXPECT_EQ(at(255), at(100));
    EXPECT_EQ(at(101), at(100));
    EXPECT_NE(at(99), at(100));
}

// Copying a picture in must not encode it yet, or the quality set afterwards would come too late.
TEST_F(JpegCodec, QualitySetAfterCopyingInAppliesAtWriteTime) {
    TJPEGImage jpeg;
    jpeg.CopyFromBitmap(MakeTestPicture(16, 16));
    jpeg.SetQuality(100);
    EXPECT_EQ(WriteOut(jpeg), EncodeJpeg(MakeTestPicture(16, 16), 100));
}

// None of these sizes fills whole 8 by 8 blocks, so the encoder has to pad them. The last pixel of
// the last row is the one most exposed to a mistake in that padding or in cropping it away again.
TEST_F(JpegCodec, TinyPicturesRoundTrip) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 37}, std::pair{45, 1}, std::pair{3, 2}}) {
        TJPEGImage jpeg;
        ReadInto(jpeg, EncodeJpeg(test::MakeSolidPicture(w, h, 40, 140, 220), 100));
        TBitmap picture;
        jpeg.CopyToBitmap(picture);
        ASSERT_EQ(picture.Width(), w);
        ASSERT_EQ(picture.Height(), h);
        const uint8_t* last = std::as_const(picture).ScanLine(h - 1) + 3 * (w - 1);
        EXPECT_NEAR(last[0], 40, 2);
        EXPECT_NEAR(last[1], 140, 2);
        EXPECT_NEAR(last[2], 220, 2);
    }
}

// A width of 0 is not an error: the write must go through without throwing and leave a file of no
// bytes.
TEST_F(JpegCodec, PictureWithoutPixelsEncodesToNoBytes) {
    TempDir dir;
    TBitmap empty;
    empty.SetSize(0, 10);
    TJPEGImage jpeg;
    jpeg.CopyFromBitmap(empty);
    jpeg.WriteToFile(dir.File("empty.jpg"));
    EXPECT_TRUE(ReadFileBytes(dir.File("empty.jpg")).empty());
}

TEST_F(JpegCodec, EmptyDataReadsButFailsToDecode) {
    TempDir dir;
    WriteFileBytes(dir.File("zero.jpg"), {});
    TJPEGImage jpeg;
    jpeg.ReadFromFile(dir.File("zero.jpg"));
    // The object counts as filled although it got no bytes, and the failure waits until the pixels
    // are asked for.
    EXPECT_FALSE(jpeg.IsEmpty());
    // The target holds a picture beforehand so that a decode which fails halfway would show as a
    // changed width.
    TBitmap target = MakeTestPicture(3, 3);
    try {
        jpeg.CopyToBitmap(target);
        FAIL() << "decoding empty data succeeded";
    } catch (const EJPEG& error) {
        EXPECT_EQ(error.Code(), JERR_INPUT_EMPTY);
        EXPECT_EQ(error.Message(), "JPEG error #" + std::to_string(JERR_INPUT_EMPTY));
    }
    EXPECT_EQ(target.Width(), 3);  // the target is left as it was
}

TEST_F(JpegCodec, DataThatIsNotJpegFailsWhileReading) {
    TJPEGImage jpeg;
    try {
        // Unlike empty data, a wrong signature is noticed at once, since parsing the header is
        // part of reading.
        ReadInto(jpeg, {'G', 'I', 'F', '8', '9', 'a', 0, 0});
        FAIL() << "reading a GIF succeeded";
    } catch (const EJPEG& error) {
        EXPECT_EQ(error.Code(), JERR_NO_SOI);
    }
}

TEST_F(JpegCodec, DataCutShortDecodesWithTheRestFilledIn) {
    const auto file = EncodeJpeg(MakeTestPicture(64, 64), 90);
    // Two thirds of the file keep the header and the tables but lose part of the scan. The library
    // treats the early end as a warning, so the picture still comes out at its full size.
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() * 2 / 3));
    TJPEGImage jpeg;
    ReadInto(jpeg, cut);
    TBitmap picture;
    ASSERT_NO_THROW(jpeg.CopyToBitmap(picture));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 64);
}

TEST_F(JpegCodec, FileErrorsNameThePath) {
    TempDir dir;
    TJPEGImage jpeg;
    // One path does not exist and the other is a folder. Both must end in the same error and
    // message.
    const struct {
        std::string path;
    } missing[] = {{dir.File("missing.jpg")}, {dir.Path().string()}};
    for (const auto& c : missing) {
        try {
            jpeg.ReadFromFile(c.path);
            FAIL() << c.path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), "Cannot open file " + c.path);
        }
    }

    const std::string readOnly = dir.File("locked_kzm.jpg");
    WriteFileBytes(readOnly, {1, 2, 3});
    ::chmod(readOnly.c_str(), 0444);
    TJPEGImage writer;
    writer.CopyFromBitmap(MakeTestPicture(8, 8));
    try {
        writer.WriteToFile(readOnly);
        FAIL() << "wrote over a read-only file";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), "Cannot create file " + readOnly);
    }
    // The refused write must not have truncated or replaced the file.
    EXPECT_EQ(ReadFileBytes(readOnly), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(writer.Compressed()->Bytes.has_value(), false) << "nothing is encoded before the file exists";

    const std::string noFolder = dir.File("no/such/folder.jpg");
    EXPECT_THROW(writer.WriteToFile(noFolder), EFCreateError);
}

TEST_F(JpegCodec, ReadBlockTakesALengthPrefixedBlock) {
    const auto file = EncodeJpeg(MakeTestPicture(10, 6));
    TMemoryStream block;
    const uint32_t n = static_cast<uint32_t>(file.size());
    // The length is stored low byte first: 700 would be written as BC 02 00 00.
    const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    block.WriteBuffer(length, 4);
    block.WriteBuffer(file.data(), file.size());
    // Bytes after the block belong to whoever reads the stream next, so the position must stop
    // right behind the JPEG data, at 4 + file.size().
    block.WriteBuffer("tail", 4);
    block.SetPosition(0);
    TJPEGImage jpeg;
    jpeg.ReadBlock(block);
    EXPECT_EQ(jpeg.PixelWidth(), 10);
    EXPECT_EQ(block.Position(), 4 + file.size());

    TMemoryStream shortBlock;
    // The prefix promises the whole file but only ten bytes follow, which must raise an error
    // instead of giving a shortened picture.
    shortBlock.WriteBuffer(length, 4);
    shortBlock.WriteBuffer(file.data(), 10);
    shortBlock.SetPosition(0);
    try {
        jpeg.ReadBlock(shortBlock);
        FAIL();
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
    }
}

TEST_F(JpegCodec, RegistersWithThePictureRegistry) {
    InitializeJpegCodec(24);
    // The extension is looked up without a dot, and in capitals as well as in small letters.
    ASSERT_NE(TPicture::FindByExtension("JPG"), nullptr);
    ASSERT_NE(TPicture::FindByExtension("jpeg"), nullptr);
    const TGraphicClass* byName = TPicture::FindByClassName("TJPEGImage");
    ASSERT_NE(byName, nullptr);

    const auto file = EncodeJpeg(MakeTestPicture(12, 5));
    TMemoryStream block;
    const std::string name = "TJPEGImage";
    // A picture block starts with one byte for the length of the class name, here 10, then the
    // name, then the same length-prefixed data that ReadBlock takes. The registry finds the class
    // by that name and lets it read the rest.
    const uint8_t nameLength = static_cast<uint8_t>(name.size());
    block.WriteBuffer(&nameLength, 1);
    block.WriteBuffer(name.data(), name.size());
    const uint32_t n = static_cast<uint32_t>(file.size());
    const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    block.WriteBuffer(length, 4);
    block.WriteBuffer(file.data(), file.size());
    block.SetPosition(0);
    auto graphic = TPicture::ReadPictureBlock(block);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->Width(), 12);

    // Finalising must take the class out of the registry again, which also keeps it from staying
    // registered for later tests.
    FinalizeJpegCodec();
    EXPECT_EQ(TPicture::FindByClassName("TJPEGImage"), nullptr);
}

TEST_F(JpegCodec, ScreenDepthChoosesTheDecodedFormat) {
    // Only depths from 1 to 8 bits call for a palette. A depth of 0 counts as full colour, not as
    // a very shallow screen.
    const struct {
        int bits;
        TJPEGPixelFormat depth;
    } cases[] = {{0, TJPEGPixelFormat::Depth24}, {4, TJPEGPixelFormat::Depth8}, {8, TJPEGPixelFormat::Depth8},
                 {16, TJPEGPixelFormat::Depth24}, {32, TJPEGPixelFormat::Depth24}};
    for (const auto& c : cases) {
        InitializeJpegCodec(c.bits);
        EXPECT_EQ(DefaultJPEGSettings.OutputDepth, c.depth) << c.bits;
    }
    FinalizeJpegCodec();
}

TEST_F(JpegCodec, EightBitScreensGetAtMost236Colours) {
    TJPEGImage jpeg;
    jpeg.Settings().OutputDepth = TJPEGPixelFormat::Depth8;
    ReadInto(jpeg, EncodeJpeg(MakeTestPicture(120, 80)));
    TBitmap picture;
    jpeg.CopyToBitmap(picture);
    EXPECT_EQ(picture.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_LE(picture.Palette().size(), 236u);
    // The lower bound catches a decoder that falls back to a small fixed palette, which the upper
    // bound alone would let through.
    EXPECT_GT(picture.Palette().size(), 16u);
}

TEST_F(JpegCodec, CopyingAGrayPictureBackWritesAColourFile) {
    // A one-component file decodes to 8 bits with a 236-level gray palette...
    TBitmap grayPicture;
    {
        // The source object and its folder are gone at the end of this block, so the bitmap has to
        // stand on its own afterwards.
        TJPEGImage source;
        TempDir dir;
        const std::string pgm = dir.File("g.pgm");
        std::string header = "P5\n40 20\n255\n";
        std::vector<uint8_t> bytes(header.begin(), header.end());
        for (int i = 0; i < 40 * 20; ++i) bytes.push_back(static_cast<uint8_t>(i % 251));
        WriteFileBytes(pgm, bytes);
        ASSERT_EQ(test::RunShell("cjpeg -grayscale -outfile " + dir.File("g.jpg") + " " + pgm), 0);
        source.ReadFromFile(dir.File("g.jpg"));
        EXPECT_TRUE(source.Compressed()->IsGray);
        source.CopyToBitmap(grayPicture);
    }
    ASSERT_EQ(grayPicture.PixelFormat(), TPixelFormat::pf8bit);
    const auto& palette = grayPicture.Palette();
    ASSERT_EQ(palette.size(), 236u);
    for (int j = 0; j < 236; ++j) {
        // Spreads 236 levels evenly over 0 to 255, where adding 117, half of 235, rounds to the
        // nearest. Index 1 gives 1, index 12 gives 3177 / 235 = 13, and index 235 gives 255.
        const auto level = static_cast<uint8_t>((255 * j + 117) / 235);
        ASSERT_EQ(palette[j], (TPaletteEntry{level, level, level})) << j;
    }
    // ...and copied back in and written, it becomes a three-component file.
    TJPEGImage again;
    again.CopyFromBitmap(grayPicture);
    const auto written = WriteOut(again);
    const auto segments = Segments(written);
    const auto sof = std::find_if(segments.begin(), segments.end(), [](const auto& s) { return s.first == 0xC0; });
    ASSERT_NE(sof, segments.end());
    // Byte 5 follows one byte of precision and two each of height and width, and holds the number
    // of components.
    EXPECT_EQ(sof->second[5], 3);
}

}  // namespace
}  // namespace kzm
