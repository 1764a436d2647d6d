// LittleCMS's decision for a profile: which photographs keep their pixels and which are
// converted, decided by the colours a profile gives and not by its name; and the run's kept
// decisions, asked from several threads at once.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <thread>

#include <lcms2.h>

#include "IccFixtures.h"
#include "processing/ColourConversionCache.h"
#include "processing/ColourProfile.h"
#include "processing/IccProfile.h"
#include "processing/KnownProfiles.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

// The sRGB profile a camera of the shared photographs embeds (not LittleCMS's own); empty when
// the photographs are not beside the project.
std::vector<uint8_t> CameraSrgbProfile() {
    const std::string photos = test::SharedPhotosDir();
    if (photos.empty()) return {};
    const std::vector<uint8_t> jpeg = test::ReadFileBytes(photos + "/camera-4640x3480.jpg");
    return ReadIccProfile(jpeg.data(), jpeg.size());
}

std::vector<uint8_t> DeviceLinkProfile() {
    cmsHPROFILE link = cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 250);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(link, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(link, bytes.data(), &size);
    cmsCloseProfile(link);
    return bytes;
}

TEST(ColourDecision, OnlyProfilesThatChangeTheColoursConvert) {
    using P = TProfiledPixels;
    const std::vector<uint8_t> p3 = fixtures::DisplayP3Profile();
    const std::vector<uint8_t> press = fixtures::PressCmykProfile();
    std::vector<uint8_t> garbage(600);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    garbage[2] = 0x02;  // claims its 600 bytes
    garbage[3] = 0x58;
    const std::vector<uint8_t> halfP3(p3.begin(), p3.begin() + static_cast<long>(p3.size() / 2));
    const struct {
        const char* name;
        std::vector<uint8_t> profile;
        TProfiledPixels pixels;
        bool converts;
    } cases[] = {
        {"no profile", {}, P::Bgr, false},
        {"LittleCMS's sRGB", fixtures::SrgbProfile(), P::Bgr, false},
        {"a camera's sRGB", CameraSrgbProfile(), P::Bgr, false},
        {"Display P3", p3, P::Bgr, true},
        {"Display P3 calling itself sRGB", fixtures::DisplayP3Profile("sRGB IEC61966-2.1"), P::Bgr, true},
        {"Adobe RGB", fixtures::AdobeRgbProfile(), P::Bgr, true},
        {"a gray profile on colour", fixtures::GrayProfile(), P::Bgr, false},
        {"a CMYK profile on colour", press, P::Bgr, false},
        {"an RGB profile on inks", p3, P::InvertedInks, false},
        {"a CMYK profile on inks", press, P::Inks, true},
        {"a CMYK profile on inverted inks", press, P::InvertedInks, true},
        {"a device link on inks", DeviceLinkProfile(), P::Inks, false},
        {"bytes that are no profile", garbage, P::Bgr, false},
        {"half a profile", halfP3, P::Bgr, false},
    };
    for (const auto& c : cases) {
        const auto conversion = DecideColourConversion(c.profile, c.pixels);
        EXPECT_EQ(conversion != nullptr, c.converts) << c.name;
        if (conversion) {
            EXPECT_EQ(conversion->Pixels(), c.pixels) << c.name;
        }
    }
}

// The white and the grays of Display P3 are sRGB's; its red and green lie outside sRGB and are cut
// to its edge. Blue, green, red in and out.
TEST(ColourDecision, DisplayP3KeepsItsGraysAndDullsNothingOfItsReds) {
    const auto conversion = DecideColourConversion(fixtures::DisplayP3Profile(), TProfiledPixels::Bgr);
    ASSERT_NE(conversion, nullptr);
    const uint8_t in[] = {255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0, 255, 60, 80, 200};
    uint8_t out[sizeof in];
    conversion->ToSrgb(in, out, sizeof in / 3);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], in[i], 1) << i;
    EXPECT_EQ(out[11], 255);  // pure P3 red: as red as sRGB goes
    EXPECT_LE(out[9], 1);
    EXPECT_GT(out[14], 200);  // a P3 red-orange is redder in sRGB numbers, and less blue
    EXPECT_LT(out[12], 60);
}

// A display profile of 208 bytes whose one colour table (a 16-bit "mft2" table, 3 inputs and 3
// outputs) declares 255 points a side, 100 MB, and holds no data for it.
std::vector<uint8_t> ProfileDeclaringAHugeTable() {
    std::vector<uint8_t> bytes(128);
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    const auto append = [&](std::initializer_list<uint8_t> more) {
        for (const uint8_t byte : more) bytes.push_back(byte);
    };
    std::copy_n("mntrRGB Lab ", 12, bytes.begin() + 12);  // class, colour space, connection space
    std::copy_n("acsp", 4, bytes.begin() + 36);
    bytes[8] = 4;                                     // version 4
    put32(68, 63190), put32(72, 65536), put32(76, 54061);  // the D50 illuminant
    append({0, 0, 0, 1, 'A', '2', 'B', '0', 0, 0, 0, 144, 0, 0, 0, 64});  // one tag, at 144, 64 bytes
    append({'m', 'f', 't', '2', 0, 0, 0, 0, 3, 3, 255, 0});               // 3 in, 3 out, 255 points
    for (int i = 0; i < 9; ++i) append({0, static_cast<uint8_t>(i % 4 == 0 ? 1 : 0), 0, 0});  // identity matrix
    append({0, 2, 0, 2, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF});  // 2-entry input curves, no table
    put32(0, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// LittleCMS would allocate the declared table and clear it before finding its data missing.
TEST(ColourDecision, AProfileDeclaringAHugeTableCostsNoMemory) {
    const std::vector<uint8_t> profile = ProfileDeclaringAHugeTable();
    ASSERT_EQ(profile.size(), 208u);
    const long before = PeakResidentKilobytes();
    EXPECT_EQ(DecideColourConversion(profile, TProfiledPixels::Bgr), nullptr);
    EXPECT_LT(PeakResidentKilobytes() - before, 50 * 1024) << "kilobytes more at the peak";
}

TEST(ColourDecisionCache, KeepsOneDecisionPerProfileAndLayoutAcrossThreads) {
    const std::vector<uint8_t> p3 = fixtures::DisplayP3Profile();
    const std::vector<uint8_t> srgb = fixtures::SrgbProfile();
    const auto first = ColourConversionFor(p3, TProfiledPixels::Bgr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ColourConversionFor(std::vector<uint8_t>(p3), TProfiledPixels::Bgr), first);
    EXPECT_EQ(ColourConversionFor(p3, TProfiledPixels::Inks), nullptr);

    // Threads asking at once all get the decision of their profile, and one P3 conversion.
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (ColourConversionFor(p3, TProfiledPixels::Bgr) != first) ++wrong[static_cast<size_t>(t)];
                if (ColourConversionFor(srgb, TProfiledPixels::Bgr) != nullptr) ++wrong[static_cast<size_t>(t)];
                uint8_t pixel[3] = {10, 20, 30}, out[3];
                first->ToSrgb(pixel, out, 1);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A profile recognised by its bytes skips LittleCMS, so its decision must be LittleCMS's own: the
// pixels kept as they are. A profile that differs in one byte is LittleCMS's to decide again.
TEST(WellKnownProfiles, AreThoseLittleCmsFindsToBeSrgb) {
    const std::vector<uint8_t> camera = CameraSrgbProfile();
    if (camera.empty()) GTEST_SKIP() << "the shared photographs are not beside the project";
    EXPECT_TRUE(IsWellKnownSrgbProfile(camera));
    EXPECT_EQ(DecideColourConversion(camera, TProfiledPixels::Bgr), nullptr);
    std::vector<uint8_t> changed = camera;
    changed[200] ^= 1;
    EXPECT_FALSE(IsWellKnownSrgbProfile(changed));
    EXPECT_FALSE(IsWellKnownSrgbProfile({}));
}

}  // namespace
}  // namespace kzm
