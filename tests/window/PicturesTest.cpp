// The window's pictures: the committed files' format facts and pixels, the picture blocks the
// program holds, the generator's repeatability, and what the picture controls show.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <set>

#include "MainWindowFixture.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/JpegImage.h"
#include "support/TestSupport.h"
#include "window/BitmapImage.h"
#include "window/GifImage.h"
#include "window/PictureResource.h"

namespace kzm::test {
namespace {

// The pictures are read from the source tree named by the build, not from the running program's
// resources.
const std::string kPictures = std::string(KZM_SOURCE_DIR) + "/resources/pictures/";

std::vector<uint8_t> Picture(const std::string& name) { return ReadFileBytes(kPictures + name); }

// Decodes with Qt's own readers, independently of the program's picture classes. The common format
// makes images comparable with ==, but it drops transparency, so tests that need alpha decode for
// themselves. Data that cannot be decoded gives a null image, which fails the size checks.
QImage Decoded(const std::string& name) {
    const auto bytes = Picture(name);
    return QImage::fromData(bytes.data(), int(bytes.size())).convertToFormat(QImage::Format_RGB32);
}

// Reads a 16-bit number, low byte first: 0x47 0x00 gives 71. A position past the end throws
// instead of reading on.
int Word(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }

// The facts of a GIF file's structure that the window relies on.
struct GifFacts {
    std::string signature;
    int width = 0, height = 0;
    bool globalTable = false;
    // Worked out from the size bits even when the file has no global table, so it means something
    // only together with globalTable.
    int tableEntries = 0;
    std::vector<QRgb> table;
    int frames = 0;
    bool interlaced = false;
    bool localTable = false;
    // Like interlaced and localTable, this becomes true if one block in the file says so and stays
    // true after that.
    bool transparent = false;
    bool endsWithTrailer = false;
};

// Reads the fixed header, then walks the blocks one by one up to the trailer. The position always
// has to land on the next block's first byte, as one wrong step would make picture data look like
// block types.
GifFacts ReadGifFacts(const std::vector<uint8_t>& b) {
    GifFacts facts;
    facts.signature.assign(b.begin(), b.begin() + 6);
    facts.width = Word(b, 6);
    facts.height = Word(b, 8);
    const uint8_t packed = b.at(10);
    facts.globalTable = packed & 0x80;
    // The low three bits hold an exponent: 3 gives 2 << 3 = 16 entries, and the possible range is
    // 2 to 256.
    facts.tableEntries = 2 << (packed & 7);
    // The signature takes 6 bytes and the screen descriptor 7. With a table of 16 colours, 48
    // bytes, the first block starts at 61.
    size_t at = 13;
    if (facts.globalTable) {
        for (int i = 0; i < facts.tableEntries; ++i, at += 3) facts.table.push_back(qRgb(b.at(at), b.at(at + 1), b.at(at + 2)));
    }
    // Data comes in runs, each a length byte and that many bytes, closed by a run of length zero.
    // The last step moves past that zero.
    auto skipSubBlocks = [&] {
        while (b.at(at) != 0) at += size_t(b.at(at)) + 1;
        ++at;
    };
    while (at < b.size()) {
        const uint8_t introducer = b.at(at++);
        if (introducer == 0x3B) {
            // The position is already one past the trailer, so equality means no stray bytes
            // follow it. A file that simply runs out leaves the flag false.
            facts.endsWithTrailer = at == b.size();
            break;
        }
        if (introducer == 0x21) {
            const uint8_t label = b.at(at++);
            // The position is still on the block's length byte, so the flags are one further on,
            // with transparency in bit 0. Not moving it here lets skipSubBlocks() start from that
            // length byte.
            if (label == 0xF9) facts.transparent = facts.transparent || (b.at(at + 1) & 1);
            skipSubBlocks();
        } else if (introducer == 0x2C) {
            ++facts.frames;
            // Left, top, width and height take two bytes each, which puts the flags at offset 8
            // and makes the descriptor nine bytes long.
            const uint8_t imagePacked = b.at(at + 8);
            facts.interlaced = facts.interlaced || (imagePacked & 0x40);
            facts.localTable = facts.localTable || (imagePacked & 0x80);
            at += 9;
            ++at;  // LZW minimum code size
            skipSubBlocks();
        } else {
            // The length of an unknown block cannot be told, so the walk stops. The facts gathered
            // so far are still returned, with endsWithTrailer false.
            ADD_FAILURE() << "unknown GIF block " << int(introducer);
            break;
        }
    }
    return facts;
}

// The parameters are the file name and the first and last pixel columns of the word on the button.
class ButtonPictureTest : public ::testing::TestWithParam<std::tuple<const char*, int, int>> {};

TEST_P(ButtonPictureTest, IsAOneFrameGif89aWithASixteenColourTable) {
    const GifFacts facts = ReadGifFacts(Picture(std::get<0>(GetParam())));
    EXPECT_EQ(facts.signature, "GIF89a");
    EXPECT_EQ(facts.width, 71);
    EXPECT_EQ(facts.height, 20);
    EXPECT_TRUE(facts.globalTable);
    EXPECT_EQ(facts.tableEntries, 16);
    EXPECT_EQ(facts.frames, 1);
    EXPECT_FALSE(facts.interlaced);
    EXPECT_FALSE(facts.localTable);
    EXPECT_FALSE(facts.transparent);
    EXPECT_TRUE(facts.endsWithTrailer);
    // The table has 16 places, and only these five colours are required in it. The order and the
    // other entries are left open.
    for (QRgb colour : {qRgb(0xEB, 0xEB, 0xEF), qRgb(0, 0, 0), qRgb(0x3A, 0x3A, 0x3A), qRgb(0x76, 0x76, 0x78), qRgb(255, 255, 255)})
        EXPECT_NE(std::find(facts.table.begin(), facts.table.end(), colour), facts.table.end()) << std::hex << colour;
}

TEST_P(ButtonPictureTest, DrawsTheGlossyButtonWithTheWordCentred) {
    const auto [file, wordLeft, wordRight] = GetParam();
    const QImage image = Decoded(file);
    ASSERT_EQ(image.size(), QSize(71, 20));
    const QRgb outside = qRgb(0xEB, 0xEB, 0xEF), black = qRgb(0, 0, 0), upper = qRgb(0x3A, 0x3A, 0x3A),
               edge = qRgb(0x76, 0x76, 0x78), white = qRgb(255, 255, 255);
    // The alpha byte is masked off here and in rgb() below, so both sides of each comparison are
    // plain 0xRRGGBB values.
    auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    auto rgb = [](QRgb c) { return c & 0xFFFFFF; };

    // The corners lie outside the rounded rectangle and take the panel's colour.
    for (auto [x, y] : {std::pair{0, 0}, {70, 0}, {0, 19}, {70, 19}, {1, 1}, {69, 18}}) EXPECT_EQ(at(x, y), rgb(outside)) << x << "," << y;
    // Left and right edges grey on rows 4 to 15.
    for (int y = 4; y <= 15; ++y) {
        EXPECT_EQ(at(0, y), rgb(edge)) << y;
        EXPECT_EQ(at(70, y), rgb(edge)) << y;
    }
    // Between the edges and the word: glossy grey on rows 1-10, black on 11-18, black edge rows.
    for (int x : {8, 12, 62, 66}) {
        // The columns 8, 12, 62 and 66 are clear of both words, which span 25 to 46 and 18 to 53,
        // so one list serves both buttons.
        EXPECT_EQ(at(x, 0), rgb(black)) << x;
        EXPECT_EQ(at(x, 19), rgb(black)) << x;
        for (int y = 1; y <= 10; ++y) EXPECT_EQ(at(x, y), rgb(upper)) << x << "," << y;
        for (int y = 11; y <= 18; ++y) EXPECT_EQ(at(x, y), rgb(black)) << x << "," << y;
    }
    // The word: white, exactly rows 5 to 13 and its columns, in one-pixel strokes.
    int top = 99, bottom = -1, left = 99, right = -1;
    std::set<QRgb> colours;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 71; ++x) {
            // Every pixel is collected, before white ones are singled out for the word's bounds.
            // If there were no white at all, the bounds would keep their impossible starting
            // values and fail.
            colours.insert(at(x, y));
            if (at(x, y) != rgb(white)) continue;
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        }
    EXPECT_EQ(top, 5);
    EXPECT_EQ(bottom, 13);
    // Centred to within a pixel: 25 to 46 leaves 25 columns on the left and 24 on the right, 18 to
    // 53 leaves 18 and 17.
    EXPECT_EQ(left, wordLeft);
    EXPECT_EQ(right, wordRight);
    // An exact set, so a single blended pixel from smoothed lettering or scaling would fail it.
    EXPECT_EQ(colours, (std::set<QRgb>{rgb(outside), rgb(black), rgb(upper), rgb(edge), rgb(white)}));
}

// The suffix is chosen by the file name's first letter, and anything but 'f' becomes "Resize". A
// third picture needs a name of its own here, because GoogleTest wants the names in a suite to be
// unique.
INSTANTIATE_TEST_SUITE_P(Picture, ButtonPictureTest,
                         ::testing::Values(std::tuple{"find.gif", 25, 46}, std::tuple{"resize.gif", 18, 53}),
                         [](const auto& info) { return std::get<0>(info.param)[0] == 'f' ? "Find" : "Resize"; });

TEST(BannerPicture, IsABaselineJfifJpegOf630By63WithThreeComponents) {
    const auto bytes = Picture("banner.jpg");
    // Stops the test on a short file, since the bytes below are read without a bounds check.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // APP0 "JFIF\0" version 1.01 right after the start of image.
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xE0);
    // Bytes 4 and 5 hold the segment's length. The explicit count of 5 keeps the closing zero
    // byte, at which a plain C string would end.
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 11), std::string("JFIF\0", 5));
    EXPECT_EQ(bytes[11], 1);
    EXPECT_EQ(bytes[12], 1);
    // Walk the markers to the frame header: baseline (SOF0), 8 bits, 63 x 630, 3 components.
    size_t at = 2;
    int frameMarker = -1;
    while (at + 4 < bytes.size() && bytes[at] == 0xFF) {
        const int marker = bytes[at + 1];
        // High byte first, unlike GIF. The length counts its own two bytes but not the marker's,
        // hence the step of 2 + length: a segment of length 16 at 2 leads to the next at 20.
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // Frame headers share the range C0 to CF with three other markers: C4 (Huffman tables), C8
        // (reserved) and CC (arithmetic coding conditioning).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            frameMarker = marker;
            EXPECT_EQ(bytes[at + 4], 8);
            EXPECT_EQ(int(bytes[at + 5]) << 8 | bytes[at + 6], 63);
            // The height comes before the width in a frame header. 630 is 0x0276, that is 2 * 256
            // + 118.
            EXPECT_EQ(int(bytes[at + 7]) << 8 | bytes[at + 8], 630);
            EXPECT_EQ(bytes[at + 9], 3);
            break;
        }
        at += 2 + length;
    }
    // Checked after the loop, so that a file without any frame header fails too, with -1. A
    // progressive file would give 0xC2.
    EXPECT_EQ(frameMarker, 0xC0);

    TJPEGImage jpeg;
    // The same facts again through the program's own JPEG class, which must also take the picture
    // as colour.
    jpeg.ReadFromFile(kPictures + "banner.jpg");
    EXPECT_EQ(jpeg.Width(), 630);
    EXPECT_EQ(jpeg.Height(), 63);
    EXPECT_FALSE(jpeg.Compressed()->IsGray);
}

TEST(BannerPicture, IsADarkBandWithRoundedUpperCornersOnBlackWithLightLettering) {
    TJPEGImage jpeg;
    jpeg.ReadFromFile(kPictures + "banner.jpg");
    const QImage image = BitmapToImage(jpeg.DecodedBitmap()).convertToFormat(QImage::Format_RGB32);
    // JPEG is lossy, so the checks below use brightness with some room: 0x3A is 58, and 52 to 64
    // passes.
    auto grey = [&](int x, int y) { return qGray(image.pixel(x, y)); };
    EXPECT_LT(grey(300, 2), 12);    // black above the band
    EXPECT_LT(grey(1, 7), 12);      // outside the rounded upper-left corner
    EXPECT_LT(grey(628, 7), 12);    // and the upper-right one
    EXPECT_NEAR(grey(600, 40), 0x3A, 6);  // the band itself
    EXPECT_NEAR(grey(1, 60), 0x3A, 6);    // its lower corners are square
    int light = 0;
    for (int y = 8; y < 63; ++y)
        for (int x = 0; x < 315; ++x) light += grey(x, y) > 0xB0;
    // Of the 17325 pixels in this area more than 500 must be brighter than 176. This shows that
    // lettering is there without fixing its shape.
    EXPECT_GT(light, 500);  // the mark and the name, on the left half
    int lightRight = 0;
    for (int y = 8; y < 63; ++y)
        for (int x = 400; x < 630; ++x) lightRight += grey(x, y) > 0xB0;
    // None at all is allowed from column 400 on. Columns 315 to 399 belong to neither count.
    EXPECT_EQ(lightRight, 0);
}

TEST(IconPicture, IsTheMarkInWhiteAndGreyOnBlackAt16And128Pixels) {
    for (const char* name : {"mainicon-16.png", "mainicon-128.png"}) {
        const auto bytes = Picture(name);
        // IHDR: 8 bits per sample, truecolour without alpha, so 24 bits per pixel and no
        // transparent pixels.
        ASSERT_GT(bytes.size(), 29u);
        // The signature takes 8 bytes and the chunk's length and type another 8. Width and height
        // fill 16 to 23, which puts the sample depth at 24 and the colour type at 25.
        EXPECT_EQ(bytes[24], 8) << name;
        EXPECT_EQ(bytes[25], 2) << name;
    }
    const QImage small = Decoded("mainicon-16.png");
    const QImage large = Decoded("mainicon-128.png");
    ASSERT_EQ(small.size(), QSize(16, 16));
    ASSERT_EQ(large.size(), QSize(128, 128));
    // Fast transformation repeats pixels without blending, so each small pixel must be an exact 8
    // by 8 square in the large icon.
    EXPECT_EQ(large, small.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    std::set<QRgb> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colours.insert(small.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(colours, (std::set<QRgb>{0x000000, 0xFFFFFF, 0x8C8C8C}));
    EXPECT_EQ(small.pixel(0, 0) & 0xFFFFFF, 0x000000u);
}

// The desktop's icon: at every size of the hicolor theme the same mark, with the margin around
// its frame transparent and the photograph inside the frame opaque black, so that it shows on
// light and dark panels alike; sizes between multiples of 16 hold the 16-pixel mark centred.
TEST(ThemeIcon, IsTheMarkWithATransparentMarginAtEverySize) {
    // Decoded() has made every pixel opaque, so comparing with this image below checks the icon's
    // alpha along with its colour.
    const QImage mark = Decoded("mainicon-16.png").convertToFormat(QImage::Format_ARGB32);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string name = "icon-" + std::to_string(size) + ".png";
        const auto bytes = Picture(name);
        ASSERT_GT(bytes.size(), 29u);
        EXPECT_EQ(bytes[25], 6);  // truecolour with alpha
        // Not read through Decoded(), which would throw away the alpha this test is about.
        const QImage icon = QImage::fromData(bytes.data(), int(bytes.size())).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(size, size));
        // Whole-number scaling only: 48 gives scale 3 and offset 0, while 24 gives scale 1 and
        // offset 4, four empty pixels on each side.
        const int scale = size / 16, offset = (size - 16 * scale) / 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int markX = (x - offset) / scale, markY = (y - offset) / scale;
                // The position is compared with the offset itself because integer division rounds
                // towards zero and could turn a small negative distance into cell 0. At size 24,
                // column 20 gives cell 16, just off the mark.
                const bool onMark = x >= offset && y >= offset && markX < 16 && markY < 16;
                // The outermost ring of the mark's cells counts as margin as well, so at size 24
                // only columns 5 to 18 are opaque.
                const bool margin = !onMark || markX == 0 || markY == 0 || markX == 15 || markY == 15;
                const QRgb pixel = icon.pixel(x, y);
                if (margin) {
                    // ASSERT ends the test at the first wrong pixel; EXPECT could report up to
                    // 65536 of them at size 256.
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
                } else {
                    ASSERT_EQ(pixel, mark.pixel(markX, markY)) << x << "," << y;
                }
            }
    }
    // The scalable icon draws the same squares: a 16-unit picture without the margin's colour.
    const auto svgBytes = Picture("icon.svg");
    const std::string svg(svgBytes.begin(), svgBytes.end());
    EXPECT_NE(svg.find("viewBox=\"0 0 16 16\""), std::string::npos);
    // The frame's upper edge, one unit in from the border, just inside the ring that is
    // transparent in the PNG icons.
    EXPECT_NE(svg.find("<rect x=\"1\" y=\"1\" width=\"14\" height=\"1\" fill=\"#8C8C8C\"/>"), std::string::npos);
    EXPECT_EQ(svg.find("#FF00FF"), std::string::npos);
}

// The blocks the program holds: class name, 32-bit little-endian length, the file unchanged.
TEST(PictureBlocks, HoldEachPictureFileWhole) {
    struct Row {
        const char* block;
        const char* file;
        std::string className;
    };
    for (const Row& row : {Row{"banner.picture", "banner.jpg", "TJPEGImage"}, Row{"find.picture", "find.gif", "TGIFImage"},
                           Row{"resize.picture", "resize.gif", "TGIFImage"}}) {
        SCOPED_TRACE(row.block);
        const auto block = Picture(row.block);
        const auto file = Picture(row.file);
        // One byte holds the length of the class name, 10 for TJPEGImage and 9 for TGIFImage, and
        // the name follows without a closing zero.
        std::vector<uint8_t> expected = {uint8_t(row.className.size())};
        expected.insert(expected.end(), row.className.begin(), row.className.end());
        // Lowest byte first: a file of 1000 bytes, 0x3E8, would give E8 03 00 00.
        for (int shift = 0; shift < 32; shift += 8) expected.push_back(uint8_t(file.size() >> shift));
        expected.insert(expected.end(), file.begin(), file.end());
        EXPECT_EQ(block, expected);

        // And the registry reads it back as a picture of that class and size.
        auto picture = LoadPictureBlock(QString::fromStdString(kPictures + row.block));
        // Stops here on a null picture, since the next lines call through the pointer.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), Decoded(row.file).width());
        EXPECT_EQ(picture->Height(), Decoded(row.file).height());
    }
}

TEST(PictureBlocks, OfAnUnregisteredClassAreRefused) {
    TempDir folder;
    // Well formed apart from its class: a name of five letters, a data length of 1 and one data
    // byte. The refusal can therefore only come from the name or from its data never finding a
    // reader.
    std::vector<uint8_t> block = {5, 'T', 'N', 'o', 'n', 'e', 1, 0, 0, 0, 0};
    WriteFileBytes(folder.File("x.picture"), block);
    EXPECT_THROW(LoadPictureBlock(QString::fromStdString(folder.File("x.picture"))), Exception);
    // A path starting with ":/" names a Qt resource. One that does not exist must throw the same
    // exception type, not return null.
    EXPECT_THROW(LoadPictureBlock(QStringLiteral(":/no/such/picture")), Exception);
}

TEST(PictureGenerator, WritesTheCommittedFilesAgainByteForByte) {
    TempDir folder;
    // The tool gets the temporary folder as its only argument, so the committed files are not
    // touched. The quotes keep paths with spaces in one piece.
    ASSERT_EQ(RunShell(std::string("'") + KZM_PICTURE_TOOL + "' '" + folder.Path().string() + "'"), 0);
    for (const char* name : {"banner.jpg", "banner.picture", "find.gif", "find.picture", "resize.gif", "resize.picture",
                             "mainicon-16.png", "mainicon-128.png", "icon-16.png", "icon-24.png", "icon-32.png",
                             "icon-48.png", "icon-64.png", "icon-128.png", "icon-256.png", "icon.svg"})
        EXPECT_EQ(ReadFileBytes(folder.File(name)), Picture(name)) << name << " differs: run kzm-make-pictures resources/pictures";
}

TEST_F(MainWindowTest, TheBannerShownIsThePictureTheCodecDecodes) {
    // The expected image comes from the program's own codec, because two JPEG decoders may round
    // differently and the comparison below is exact.
    TJPEGImage jpeg;
    jpeg.ReadFromFile(kPictures + "banner.jpg");
    const QImage expected = BitmapToImage(jpeg.DecodedBitmap()).convertToFormat(QImage::Format_RGB32);
    const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, expected);
    // The control must hold the JPEG picture itself, not a bitmap that merely looks the same.
    EXPECT_NE(dynamic_cast<TJPEGImage*>(form->Image1->Picture()), nullptr);
}

TEST_F(MainWindowTest, TheButtonsShowTheirGifPicturesUnscaled) {
    // GIF is lossless, so Qt's decoder can supply the expected pixels here. Equality covers the
    // size too, so a stretched picture would fail.
    EXPECT_EQ(form->Image2->grab().toImage().convertToFormat(QImage::Format_RGB32), Decoded("find.gif"));
    EXPECT_EQ(form->Image3->grab().toImage().convertToFormat(QImage::Format_RGB32), Decoded("resize.gif"));
    EXPECT_NE(dynamic_cast<TGIFImage*>(form->Image2->Picture()), nullptr);
}

}  // namespace
}  // namespace kzm::test
