// The codec against an oracle nobody here wrote: libjpeg-turbo's own cjpeg and djpeg programs.
// Encoding must give byte for byte what cjpeg writes for the same pixels; decoding must give
// exactly the pixels djpeg gives for the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/Streams.h"
#include "processing/JpegImage.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using test::ReadFileBytes;
using test::RunShell;
using test::TempDir;
using test::WriteFileBytes;

// Writes a 24-bit picture as a binary PPM (red, green, blue order).
void WritePpm(const std::string& path, const TBitmap& picture) {
    // The header is text, and a single line break separates it from the binary samples.
    std::string header = "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Going through ScanLine writes the rows from the top down and drops their padding: a row 5
    // pixels wide takes 16 bytes in memory but 15 in the file.
    for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) bytes.insert(bytes.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    WriteFileBytes(path, bytes);
}

// An image as djpeg writes it: rows from the top down, without padding, with three samples a pixel
// for colour or one for gray.
struct Pnm {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
};

Pnm ReadPnm(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    // Only the first 64 bytes are parsed as text, which is ample for the header and avoids copying
    // a whole photograph into the string stream.
    std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream header(text);
    std::string magic;
    int maxval = 0;
    Pnm pnm;
    header >> magic >> pnm.width >> pnm.height >> maxval;
    pnm.channels = magic == "P6" ? 3 : 1;
    // After the last number the stream stands on the one whitespace byte that ends the header, and
    // the samples start behind it. For "P6, 17 9, 255" on three lines that byte is at 11 and the
    // samples begin at 12.
    const size_t offset = static_cast<size_t>(header.tellg()) + 1;
    pnm.samples.assign(bytes.begin() + static_cast<long>(offset), bytes.end());
    return pnm;
}

// The picture as rows of red, green, blue (palette pictures through their palette), or gray.
std::vector<uint8_t> Samples(const TBitmap& picture, int channels) {
    std::vector<uint8_t> out;
    for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.PixelFormat() == TPixelFormat::pf8bit) {
                // Looking colours up through the palette makes the comparison independent of the
                // order in which the two decoders list their colours.
                const TPaletteEntry& colour = picture.Palette().at(row[x]);
                // The entries of a gray palette have three equal parts, so red alone gives the
                // level.
                if (channels == 1)
                    out.push_back(colour.red);
                else
                    out.insert(out.end(), {colour.red, colour.green, colour.blue});
            } else {
                out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            }
        }
    }
    return out;
}

// The bitmap is returned by value and stays usable after the codec object that decoded it is gone.
TBitmap Decode(const std::string& path, TJPEGPixelFormat depth = TJPEGPixelFormat::Depth24) {
    TJPEGImage jpeg;
    jpeg.Settings().OutputDepth = depth;
    jpeg.ReadFromFile(path);
    TBitmap picture;
    jpeg.CopyToBitmap(picture);
    return picture;
}

// Decodes the same file with both programs and compares size, channel count and then samples. A
// failed ASSERT leaves only this function, so a caller looping over files goes on to the next one.
void ExpectSameAsDjpeg(const std::string& jpegPath, const std::string& djpegOptions, int channels,
                       TJPEGPixelFormat depth = TJPEGPixelFormat::Depth24) {
    TempDir dir;
    const std::string reference = dir.File("reference.pnm");
    // The quotes let the photograph's path contain spaces.
    ASSERT_EQ(RunShell("djpeg " + djpegOptions + " -pnm -outfile " + reference + " '" + jpegPath + "'"), 0);
    const Pnm expected = ReadPnm(reference);
    const TBitmap picture = Decode(jpegPath, depth);
    ASSERT_EQ(picture.Width(), expected.width);
    ASSERT_EQ(picture.Height(), expected.height);
    ASSERT_EQ(expected.channels, channels);
    // Comparing inside EXPECT_TRUE keeps a mismatch to one readable line instead of a dump of
    // sample values.
    EXPECT_TRUE(Samples(picture, channels) == expected.samples) << jpegPath << " differs from djpeg " << djpegOptions;
}

TEST(JpegOracle, EncodingEqualsCjpegByteForByte) {
    // The sizes include a single pixel and several that end in the middle of a block: 533 is 33 *
    // 16 + 5. There the padding at the edges has to match cjpeg's as well.
    const struct {
        int width, height, quality;
    } cases[] = {{1, 1, 100}, {17, 9, 100}, {533, 400, 100}, {64, 48, 90}, {31, 77, 50}};
    for (const auto& c : cases) {
        TempDir dir;
        const TBitmap picture = test::MakeTestPicture(c.width, c.height);
        WritePpm(dir.File("in.ppm"), picture);
        ASSERT_EQ(RunShell("cjpeg -quality " + std::to_string(c.quality) + " -outfile " + dir.File("cjpeg.jpg") + " " +
                           dir.File("in.ppm")),
                  0);
        // The folder is passed with its closing slash and the file name separately.
        SaveJpegFile(picture, dir.Path().string() + "/", "ours.jpg", c.quality);
        EXPECT_TRUE(ReadFileBytes(dir.File("ours.jpg")) == ReadFileBytes(dir.File("cjpeg.jpg")))
            << c.width << "x" << c.height << " at quality " << c.quality;
    }
}

TEST(JpegOracle, DecodingEqualsDjpegOnGeneratedFiles) {
    TempDir dir;
    // 203 and 101 are not multiples of 8, so each generated file has partly used blocks at its
    // right and bottom edges.
    WritePpm(dir.File("in.ppm"), test::MakeTestPicture(203, 101));
    const struct {
        std::string name, cjpegOptions;
    } files[] = {{"baseline420.jpg", "-quality 85"},
                 {"baseline444.jpg", "-quality 92 -sample 1x1"},
                 {"baseline422.jpg", "-quality 75 -sample 2x1"},
                 {"progressive.jpg", "-quality 80 -progressive"},
                 {"restarts.jpg", "-quality 70 -restart 2"}};
    // Each file varies one thing the decoder must handle: how far colour is subsampled,
    // progressive scans or restart markers. Each is decoded in full colour and again with a
    // palette, where djpeg is held to the same limit of 236 colours as the codec.
    for (const auto& f : files) {
        ASSERT_EQ(RunShell("cjpeg " + f.cjpegOptions + " -outfile " + dir.File(f.name) + " " + dir.File("in.ppm")), 0);
        ExpectSameAsDjpeg(dir.File(f.name), "", 3);
        ExpectSameAsDjpeg(dir.File(f.name), "-colors 236", 3, TJPEGPixelFormat::Depth8);
    }
}

TEST(JpegOracle, GrayDecodingEqualsDjpegWith236Colours) {
    TempDir dir;
    std::string header = "P5\n97 41\n255\n";
    std::vector<uint8_t> pgm(header.begin(), header.end());
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 97; ++x) pgm.push_back(static_cast<uint8_t>((x * 5 + y * 3) % 256));
    WriteFileBytes(dir.File("g.pgm"), pgm);
    ASSERT_EQ(RunShell("cjpeg -grayscale -outfile " + dir.File("g.jpg") + " " + dir.File("g.pgm")), 0);
    // No depth is given: a gray file decodes to a palette picture even at the 24-bit setting, so
    // djpeg has to reduce its colours too for the samples to agree.
    ExpectSameAsDjpeg(dir.File("g.jpg"), "-colors 236", 1);
}

TEST(JpegOracle, DecodingEqualsDjpegOnRealPhotographs) {
    const std::string photos = test::SharedPhotosDir();
    // The photographs are optional, so their absence skips the test instead of failing it.
    if (photos.empty()) GTEST_SKIP() << "no shared photographs beside the project";
    for (const char* name : {"progressive-960x1280.jpg", "phone-3264x2448-orient6.jpg", "camera-4288x2848.jpg"})
        ExpectSameAsDjpeg(photos + "/" + name, "", 3);
}

// Only the resampler is ours here: djpeg decodes the photograph, cjpeg encodes the reduced pixels,
// and the job's copy must be exactly that file.
TEST(JpegOracle, WholeJobEqualsDjpegThenResampleThenCjpeg) {
    TempDir dir;
    WritePpm(dir.File("in.ppm"), test::MakeTestPicture(640, 720));
    ASSERT_EQ(RunShell("cjpeg -quality 88 -outfile " + dir.File("photo.jpg") + " " + dir.File("in.ppm")), 0);
    // The generated picture makes sure the comparison runs even where the shared photographs are
    // absent.
    std::vector<std::string> photos = {dir.File("photo.jpg")};
    if (!test::SharedPhotosDir().empty()) photos.push_back(test::SharedPhotosDir() + "/progressive-960x1280.jpg");

    for (const std::string& photo : photos) {
        const std::string local = dir.File("job.jpg");
        // The job writes its result beside its source, so it works on a local copy and the shared
        // folder stays as it was. The second photograph reuses the name, hence the overwriting.
        std::filesystem::copy_file(photo, local, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(ResizePhotograph(local, 400).outcome, TResizeOutcome::Written);

        // Decodes the source after the job has run, which relies on the job leaving the original
        // file unchanged.
        ASSERT_EQ(RunShell("djpeg -ppm -outfile " + dir.File("decoded.ppm") + " " + local), 0);
        const Pnm decoded = ReadPnm(dir.File("decoded.ppm"));
        TBitmap source;
        source.SetSize(decoded.width, decoded.height);
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x) {
                // The samples are packed without padding, so a pixel starts at 3 * (y * width +
                // x). The cast makes the product size_t before it can outgrow an int.
                const uint8_t* rgb = &decoded.samples[3 * (static_cast<size_t>(y) * decoded.width + x)];
                uint8_t* bgr = source.ScanLine(y) + 3 * x;
                // The file has red first and the bitmap blue first, so the outer two bytes change
                // places.
                bgr[0] = rgb[2];
                bgr[1] = rgb[1];
                bgr[2] = rgb[0];
            }
        TBitmap reduced;
        reduced.SetHeight(400);
        // For the 640 by 720 picture the exact width would be 400 * 640 / 720 = 355.56. The
        // program's own function settles the rounding, so this test does not repeat that rule.
        reduced.SetWidth(ReducedWidth(400, decoded.width, decoded.height));
        ResampleBitmap(source, reduced);
        WritePpm(dir.File("reduced.ppm"), reduced);
        // Quality 100 is what the job has to encode at for the two files to be equal.
        ASSERT_EQ(RunShell("cjpeg -quality 100 -outfile " + dir.File("expected.jpg") + " " + dir.File("reduced.ppm")), 0);
        EXPECT_TRUE(ReadFileBytes(dir.File("job_kzm.jpg")) == ReadFileBytes(dir.File("expected.jpg"))) << photo;
    }
}

}  // namespace
}  // namespace kzm
