// HEIF and AVIF photographs through the resize job. Each fixture is made here with libheif's own
// encoders; its copy must be libheif's own decoding of the file (the file's rotation, mirroring and
// crop applied, 10 bits brought to 8, transparency laid on white) resampled by the one resampler
// and encoded as every copy is, and must show the picture that was encoded, upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <libheif/heif.h>

#include "HeifFixtures.h"
#include "IccFixtures.h"
#include "PictureFixtures.h"
#include "platform/CopyName.h"
#include "processing/CopyWriter.h"
#include "processing/HeifDecoder.h"
#include "processing/Orientation.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"
#include "support/ColourReference.h"
#include "support/JpegFiles.h"
#include "support/ReducedPicture.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using fixtures::THeifOptions;
using test::PixelBytes;
using test::TempDir;

// libheif decoding the file as the program asks it to, into a 24-bit picture of blue, green, red;
// a transparent picture laid on white (not premultiplied: the fixtures are not).
TBitmap LibheifPicture(const std::vector<uint8_t>& file) {
    TBitmap picture;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    bool alpha = false;
    if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        heif_decode_image(handle, &image, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          options);
    }
    if (image != nullptr) {
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        picture.SetPixelFormat(TPixelFormat::pf24bit);
        picture.SetWidth(heif_image_get_primary_width(image));
        picture.SetHeight(heif_image_get_primary_height(image));
        const int step = alpha ? 4 : 3;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const uint8_t* in = pixels + static_cast<ptrdiff_t>(stride) * y + x * step;
                const unsigned a = alpha ? in[3] : 255;
                for (int c = 0; c < 3; ++c)
                    picture.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>((in[2 - c] * a + 255 * (255 - a) + 127) / 255);
            }
        }
        heif_image_release(image);
    }
    heif_decoding_options_free(options);
    if (handle != nullptr) heif_image_handle_release(handle);
    heif_context_free(context);
    return picture;
}

// The fixture's own pixels (TestPixels) as the program should show them: laid on white,
// turned upright by the orientation the file stores.
TBitmap UprightOriginal(int width, int height, bool alpha, int orientation) {
    const std::vector<uint8_t> pixels = fixtures::TestPixels(width, height, alpha);
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetWidth(width);
    picture.SetHeight(height);
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = pixels.data() + (static_cast<size_t>(y) * width + x) * step;
            const unsigned a = alpha ? in[3] : 255;
            for (int c = 0; c < 3; ++c)
                picture.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>((in[2 - c] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    OrientBitmap(picture, orientation);
    return picture;
}

TBitmap Reduced(TBitmap picture) {
    TBitmap reduced = test::SizedPicture(ReducedWidth(kTargetHeight, picture.Width(), picture.Height()), kTargetHeight);
    ResampleBitmap(picture, reduced);
    return reduced;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

THeifOptions Options(bool av1, int orientation = 1, int bitDepth = 8) {
    THeifOptions options;
    options.av1 = av1;
    options.orientation = orientation;
    options.bitDepth = bitDepth;
    options.fast = true;
    return options;
}

TEST(HeifJob, CopiesAreLibheifsPictureResampledAndEncodedAsEveryCopy) {
    struct Case {
        const char* what;
        const char* name;
        int width, height;
        bool alpha;
        THeifOptions options;
        int gridTile = 0;  // tiles of this size, as phones store photographs; 0: one picture
    };
    const std::vector<Case> cases = {
        {"HEIC", "IMG_0001.HEIC", 640, 480, false, Options(false)},
        {"turned 90 degrees by 'irot'", "IMG_0002.heic", 640, 480, false, Options(false, 6)},
        {"turned 270 degrees by 'irot'", "IMG_0003.heic", 640, 480, false, Options(false, 8)},
        {"mirrored by 'imir'", "IMG_0004.heif", 640, 480, false, Options(false, 2)},
        {"10 bits", "IMG_0005.HEIC", 640, 480, false, Options(false, 1, 10)},
        {"a picture of odd size (libheif writes a grid of one tile)", "IMG_0006.heic", 641, 481, false, Options(false)},
        {"a grid of 3 x 2 tiles, the last ones cropped", "IMG_0010.HEIC", 700, 500, false, Options(false), 256},
        {"a grid turned 90 degrees", "IMG_0011.HEIC", 700, 500, false, Options(false, 6), 256},
        {"a grid mirrored", "IMG_0012.HEIC", 700, 500, false, Options(false, 2), 256},
        {"a grid turned and mirrored (transverse)", "IMG_0013.HEIC", 700, 500, false, Options(false, 7), 256},
        {"AVIF", "IMG_0007.avif", 640, 480, false, Options(true)},
        {"AVIF with alpha, laid on white", "IMG_0008.avif", 640, 480, true, Options(true)},
        // (A 10-bit AVIF cannot be made here: libaom 3.6 stops on libheif 1.15's 10-bit input.)
        {"AVIF turned", "IMG_0009.avif", 480, 640, false, Options(true, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<uint8_t> pixels = fixtures::TestPixels(c.width, c.height, c.alpha);
        const std::vector<uint8_t> file =
            c.gridTile > 0 ? fixtures::EncodeHeifGrid(pixels, c.width, c.height, c.gridTile, c.options)
                           : fixtures::EncodeHeif(pixels, c.width, c.height, c.alpha, c.options);
        test::WriteFileBytes(dir.File(c.name), file);

        const TBitmap reduced = test::ReducedPicture(dir.File(c.name));
        const TBitmap expected = Reduced(LibheifPicture(file));
        ASSERT_EQ(reduced.Width(), expected.Width());
        ASSERT_EQ(reduced.Height(), kTargetHeight);
        EXPECT_TRUE(PixelBytes(reduced) == PixelBytes(expected));
        // Upright and in its colours: what was encoded, within what lossy coding changes.
        const TBitmap original = Reduced(UprightOriginal(c.width, c.height, c.alpha, c.options.orientation));
        ASSERT_EQ(original.Width(), expected.Width());
        EXPECT_LT(MeanDifference(PixelBytes(reduced), PixelBytes(original)), 4.0);

        // Saved as every copy is: the reduced picture encoded at quality 100.
        const TResizeResult result = ResizePhotograph(dir.File(c.name), kTargetHeight);
        ASSERT_EQ(result.outcome, TResizeOutcome::Written);
        EXPECT_EQ(result.outputPath, dir.File(OutputFileName(c.name)));
        EXPECT_TRUE(test::ReadFileBytes(result.outputPath) == test::EncodeJpeg(expected, kCopyQuality));
    }
}

// A grid's tiles decoded by several of libheif's threads give the picture one thread gives: the
// batch tool lets libheif use the processors its jobs leave over.
TEST(HeifJob, TileThreadsGiveThePictureOneThreadGives) {
    TempDir dir;
    test::WriteFileBytes(dir.File("tiles.heic"), fixtures::EncodeHeifGrid(fixtures::TestPixels(900, 640, false), 900,
                                                                          640, 128, Options(false)));
    const std::vector<uint8_t> alone = PixelBytes(test::ReducedPicture(dir.File("tiles.heic")));
    TDecodeSettings threads;
    threads.threads = 4;
    for (int run = 0; run < 4; ++run)
        EXPECT_TRUE(PixelBytes(test::ReducedPicture(dir.File("tiles.heic"), kTargetHeight, threads)) == alone) << "run " << run;
    EXPECT_EQ(alone.size(), size_t{563} * kTargetHeight * 3);
}

TEST(HeifJob, ColourProfilesAndCodedColoursTakeTheColourDecision) {
    struct Case {
        const char* what;
        std::vector<uint8_t> icc;   // the file's ICC profile
        int primaries, transfer;    // its nclx colour parameters (0: none written)
        std::vector<uint8_t> means; // the profile the pixels are converted from; empty: kept as they are
    };
    const std::vector<uint8_t> p3 = fixtures::DisplayP3Profile();
    const std::vector<Case> cases = {
        {"a Display P3 ICC profile", p3, 0, 0, p3},
        {"Display P3 as coded colours (SMPTE EG 432-1, sRGB transfer)", {}, 12, 13, p3},
        {"an ICC profile wins over coded colours", p3, 1, 13, p3},
        {"an sRGB ICC profile", fixtures::SrgbProfile(), 0, 0, {}},
        {"BT.709 coded colours", {}, 1, 13, {}},
        {"unstated coded colours", {}, 2, 2, {}},
        {"BT.2020 with the PQ transfer (HDR): libheif's 8 bits as they are", {}, 9, 16, {}},
        {"BT.2020 with the HLG transfer (HDR): libheif's 8 bits as they are", {}, 9, 18, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        THeifOptions options = Options(false);
        options.iccProfile = c.icc;
        options.nclxPrimaries = c.primaries;
        options.nclxTransfer = c.transfer;
        const std::vector<uint8_t> file = fixtures::EncodeHeif(fixtures::TestPixels(600, 450, false), 600, 450, false, options);
        TempDir dir;
        test::WriteFileBytes(dir.File("phone.heic"), file);
        const TBitmap copyPicture = test::ReducedPicture(dir.File("phone.heic"));
        const TResizeResult result = ResizePhotograph(dir.File("phone.heic"), kTargetHeight);
        ASSERT_EQ(result.outcome, TResizeOutcome::Written);
        EXPECT_TRUE(test::ReadFileBytes(result.outputPath) == test::EncodeJpeg(copyPicture, kCopyQuality));
        const std::vector<uint8_t> reduced = PixelBytes(Reduced(LibheifPicture(file)));
        if (c.means.empty()) {
            EXPECT_TRUE(PixelBytes(copyPicture) == reduced);
        } else {
            EXPECT_LE(test::LargestDifference(PixelBytes(copyPicture), test::FloatingPointSrgb(c.means, reduced)), 1);
            EXPECT_FALSE(PixelBytes(copyPicture) == reduced);
        }
    }
}

TEST(HeifJob, ContentChoosesTheDecoderAndOneNameGivesOneCopy) {
    TempDir dir;
    const std::vector<uint8_t> heic = fixtures::EncodeHeif(fixtures::TestPixels(640, 480, false), 640, 480, false, Options(false));
    // A HEIC photograph under a JPEG name and a JPEG one under a HEIC name are resized by what
    // they hold.
    test::WriteFileBytes(dir.File("beach.jpg"), heic);
    test::WriteTestJpeg(dir.File("beach.HEIC"), 640, 480);
    test::WriteFileBytes(dir.File("download"), heic);
    for (const char* name : {"beach.jpg", "beach.HEIC", "download"}) {
        SCOPED_TRACE(name);
        const TResizeResult result = ResizePhotograph(dir.File(name), kTargetHeight);
        EXPECT_EQ(result.outcome, TResizeOutcome::Written);
    }
    // beach.jpg and beach.HEIC wrote the one copy beach_kzm.jpg, the last one's.
    EXPECT_EQ(test::FilesIn(dir.Path()),
              (std::vector<std::string>{"beach.HEIC", "beach.jpg", "beach_kzm.jpg", "download", "download_kzm.jpg"}));
    TBitmap copy;
    ASSERT_TRUE(LoadJpegFile(copy, dir.Path().string() + "/", "beach_kzm.jpg"));
    EXPECT_EQ(copy.Width(), 533);
    EXPECT_EQ(copy.Height(), 400);
}

TEST(HeifJob, TheBatchToolResizesAHeicPhotographUpright) {
    TempDir dir;
    THeifOptions turned = Options(false, 6);
    test::WriteFileBytes(dir.File("photo.HEIC"),
                         fixtures::EncodeHeif(fixtures::TestPixels(800, 600, false), 800, 600, false, turned));
    test::WriteFileBytes(dir.File("broken.heic"), {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                                                   'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    int status = -1;
    const std::string output = test::RunShellOutput(
        test::Quoted(KZM_BATCH_TOOL) + " " + test::Quoted(dir.File("photo.HEIC")) + " " + test::Quoted(dir.File("broken.heic")), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find(dir.File("photo.HEIC") + ": written " + dir.File("photo_kzm.jpg")), std::string::npos) << output;
    EXPECT_NE(output.find(dir.File("broken.heic") + ": passed over (damaged: "), std::string::npos) << output;
    TBitmap copy;
    ASSERT_TRUE(LoadJpegFile(copy, dir.Path().string() + "/", "photo_kzm.jpg"));
    EXPECT_EQ(copy.Width(), 300);
    EXPECT_EQ(copy.Height(), 400);
}

// Without libheif a HEIF photograph is passed over, and the batch tool says which package reads it.
// libheif is hidden from the tool by mounting an empty file over it in a mount namespace of its own,
// where the machine allows one (as root).
TEST(HeifJob, WithoutLibheifTheReasonNamesThePackage) {
    TempDir dir;
    test::WriteFileBytes(dir.File("tall.heic"),
                         fixtures::EncodeHeif(fixtures::TestPixels(320, 480, false), 320, 480, false, Options(false)));
    int status = -1;
    const std::string output = test::BatchToolWithoutLibrary("libheif\\.so\\.1", dir.File("tall.heic"), &status);
    if (output.empty()) GTEST_SKIP() << "libheif.so.1 is not in the linker's cache, or no mount namespace of its own here";
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(dir.File("tall.heic") + ": passed over (no HEIF decoder: install libheif1)"), std::string::npos)
        << output;
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"tall.heic"});
}

}  // namespace
}  // namespace kzm
