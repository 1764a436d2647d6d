// HEIF and AVIF photographs where photographs come in: a folder lists them by name together with
// its JPEG files, in one natural order, and a file named on its own counts by its 'ftyp' brands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/PhotographFolder.h"
#include "platform/PhotographFormat.h"
#include "platform/PhotographPaths.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using Paths = std::vector<std::string>;

// The start of an ISO media file: an 'ftyp' box with these brands (the first one the major brand),
// then an empty 'meta' box.
std::vector<uint8_t> FileTypeBox(const std::vector<std::string>& brands) {
    const uint32_t size = static_cast<uint32_t>(8 + 4 + 4 * brands.size() + 4);
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(size >> shift);
    bytes += "ftyp" + brands.front() + std::string(4, '\0');
    for (const auto& brand : brands) bytes += brand;
    bytes += std::string("\0\0\0\x08meta", 8);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(PhotographFormat, TellsJpegAndHeifStillImagesByTheirFirstBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        TPhotographFormat expected;
    };
    const std::vector<uint8_t> jpeg = test::EncodeJpeg(test::MakeTestPicture(8, 8));
    std::vector<uint8_t> shortBox = FileTypeBox({"heic", "mif1"});
    shortBox[3] = 12;  // a box too short to hold its major brand and version
    const std::vector<Case> cases = {
        {"JPEG", jpeg, TPhotographFormat::Jpeg},
        {"an iPhone HEIC", FileTypeBox({"heic", "mif1", "heic"}), TPhotographFormat::Heif},
        {"a 10-bit HEIC", FileTypeBox({"heix", "mif1"}), TPhotographFormat::Heif},
        {"an AVIF", FileTypeBox({"avif", "mif1", "miaf"}), TPhotographFormat::Heif},
        {"a HEIF with a still image among other brands", FileTypeBox({"msf1", "iso8", "mif1"}), TPhotographFormat::Heif},
        {"a HEIF with only a sequence", FileTypeBox({"msf1", "hevc"}), TPhotographFormat::Unknown},
        {"an MP4 video", FileTypeBox({"isom", "mp42"}), TPhotographFormat::Unknown},
        {"an ftyp box too short", shortBox, TPhotographFormat::Unknown},
        {"a file of two bytes", {0xFF, 0xD8}, TPhotographFormat::Unknown},
        {"text", {'h', 'e', 'i', 'c', ' ', 'f', 't', 'y', 'p', ' ', 'a', 'v', 'i', 'f', '!', '!'}, TPhotographFormat::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PhotographFormatOf(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

TEST(HeifPaths, FoldersAndNamedFilesTakeHeifAndAvifPhotographs) {
    test::TempDir dir;
    const std::vector<uint8_t> heif = FileTypeBox({"heic", "mif1"});
    for (const char* name : {"IMG_10.HEIC", "IMG_2.jpg", "IMG_3.heif", "IMG_1.avif", "IMG_4.HIF", "IMG_5.Avif"})
        test::WriteFileBytes(dir.File(name), name == std::string("IMG_2.jpg") ? test::EncodeJpeg(test::MakeTestPicture(8, 8)) : heif);
    test::WriteFileBytes(dir.File("phone"), heif);                             // a HEIC without its extension
    test::WriteFileBytes(dir.File("clip.mp4"), FileTypeBox({"isom", "mp42"}));  // not a photograph
    test::WriteFileBytes(dir.File("movie"), FileTypeBox({"msf1", "hevc"}));     // a sequence only

    const Paths listed = ListPhotographFolder(dir.Path().string());
    const Paths expected = {dir.File("IMG_1.avif"), dir.File("IMG_2.jpg"), dir.File("IMG_3.heif"),
                            dir.File("IMG_4.HIF"),  dir.File("IMG_5.Avif"), dir.File("IMG_10.HEIC")};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(PhotographsFromPaths({dir.File("phone"), dir.File("clip.mp4"), dir.File("movie"), dir.File("IMG_10.HEIC")}),
              (Paths{dir.File("phone"), dir.File("IMG_10.HEIC")}));
}

}  // namespace
}  // namespace kzm
