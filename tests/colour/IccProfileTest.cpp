// Joining the chunks of an embedded ICC profile from the header bytes: any order, one chunk or
// many, and every kind of damaged set giving no profile at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "IccFixtures.h"
#include "processing/IccProfile.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

using Segments = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> Profile() { return fixtures::DisplayP3Profile(); }

// The profile with the size its header claims replaced.
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> profile, size_t claimed) {
    // The ICC header stores its size big-endian in bytes 0 to 3, so the shifts run 24, 16, 8, 0: a
    // claim of 100 is written as 0, 0, 0, 100. Only the claim changes; the vector keeps its
    // length.
    for (int i = 0; i < 4; ++i) profile[static_cast<size_t>(i)] = static_cast<uint8_t>(claimed >> (24 - 8 * i));
    return profile;
}

std::vector<uint8_t> ReadFrom(const std::vector<uint8_t>& jpeg) { return ReadIccProfile(jpeg.data(), jpeg.size()); }

TEST(IccProfileReading, ChunksAreJoinedByTheirNumbersAndDamagedSetsGiveNone) {
    const std::vector<uint8_t> profile = Profile();
    const std::vector<uint8_t> jpeg = test::EncodeJpeg(test::MakeTestPicture(16, 16));
    // Six chunks of up to 100 bytes mean a profile of 501 to 600 bytes. The cases below index
    // chunks up to s[5] and use 7 as a wrong count, so a fixture of another size would break them;
    // the assertion stops the test first.
    const Segments six = fixtures::IccSegments(profile, 100);
    ASSERT_EQ(six.size(), 6u);
    const std::vector<uint8_t> none;
    // Each change works on a fresh copy of the six segments, so no case sees another's damage. In
    // a segment, 2 marker bytes, 2 length bytes and the 12-byte identifier come first, which puts
    // the chunk number at index 16 and the count at 17.
    const auto changed = [&](const std::function<void(Segments&)>& change) {
        Segments segments = six;
        change(segments);
        return segments;
    };
    const struct {
        const char* name;
        Segments segments;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"no profile", {}, none},
        {"one chunk", fixtures::IccSegments(profile), profile},
        {"six chunks in order", six, profile},
        {"six chunks in reverse order", changed([](Segments& s) { std::reverse(s.begin(), s.end()); }), profile},
        {"chunks with other segments between them",
         changed([](Segments& s) {
             s.insert(s.begin() + 2, test::ExifSegment(6, true));
             // Index 5 already counts the EXIF segment inserted above, so this comment segment
             // lands between the fourth and fifth chunks. Its length of 5 covers the two length
             // bytes and three characters.
             s.insert(s.begin() + 5, {0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!'});
         }),
         profile},
        {"a byte per chunk", fixtures::IccSegments(profile, 3), profile},
        {"padding after the profile", fixtures::IccSegments([&] {
             std::vector<uint8_t> padded = profile;
             // The header still claims the original size, so the 20 added zeros must be dropped
             // from the result.
             padded.resize(profile.size() + 20);
             return padded;
         }()),
         profile},
        {"a chunk missing", changed([](Segments& s) { s.erase(s.begin() + 3); }), none},
        {"the last chunk missing", changed([](Segments& s) { s.pop_back(); }), none},
        {"a chunk given twice", changed([](Segments& s) { s.push_back(s[2]); }), none},
        {"a chunk with another count", changed([](Segments& s) { s[3][17] = 7; }), none},
        {"every chunk with a count too high", changed([](Segments& s) { for (auto& c : s) c[17] = 7; }), none},
        {"a chunk numbered 0", changed([](Segments& s) { s[0][16] = 0; }), none},
        {"a chunk numbered beyond the count", changed([](Segments& s) { s[5][16] = 9; }), none},
        {"a count of 0", changed([](Segments& s) { for (auto& c : s) c[17] = 0; }), none},
        {"no room for the number and the count",
         {{0xFF, 0xE2, 0x00, 0x0F, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0x00, 1}}, none},
        {"cut short: the profile claims more", fixtures::IccSegments(ClaimingSize(profile, profile.size() + 1), 100), none},
        {"shorter than a profile header", fixtures::IccSegments(ClaimingSize(std::vector<uint8_t>(100, 7), 100)), none},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ReadFrom(fixtures::WithSegments(jpeg, c.segments)) == c.expected) << c.name;
}

// The decoder hands over the bytes through the first scan header; whatever the file claims, the
// reader stays inside the bytes it is given.
TEST(IccProfileReading, HeaderBytesEndingInsideTheProfileGiveNone) {
    const std::vector<uint8_t> profile = Profile();
    const std::vector<uint8_t> jpeg =
        fixtures::WithIccProfile(test::EncodeJpeg(test::MakeTestPicture(16, 16)), profile, 200);
    // The bound adds 2 bytes of start marker, 18 for the segment ahead of the profile, the profile
    // itself, and an 18-byte prefix for each of its three chunks. The largest size tried is
    // therefore one byte short of the last chunk's end.
    for (size_t size = 0; size < 2 + 18 + profile.size() + 3 * 18; ++size)
        EXPECT_TRUE(ReadIccProfile(jpeg.data(), size).empty()) << size;
    EXPECT_TRUE(ReadIccProfile(nullptr, 100).empty());
    // The same file read whole gives the profile, which shows that the empty results above come
    // from the cut alone.
    EXPECT_TRUE(ReadFrom(jpeg) == profile);
}

}  // namespace
}  // namespace kzm
