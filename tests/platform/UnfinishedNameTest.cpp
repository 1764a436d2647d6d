// The hidden name a new copy takes where the file system has no unnamed files.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform/ReplacingFileStream.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

std::string Repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// However long the copy's name and whatever its script, the hidden name fits in a folder entry,
// keeps as much of the copy's name as fits, and cuts it only between characters: a name cut inside
// a UTF-8 character shows as garbage in every file manager.
TEST(UnfinishedName, FitsAFolderEntryAndCutsOnlyBetweenCharacters) {
    const std::string suffix = ".kzmresize-unfinished-";
    const std::string cases[] = {
        "beach_kzm.jpg",
        Repeated("a", 240) + "_kzm.jpg",
        Repeated("\xC3\xA9", 120) + "_kzm.jpg",           // é, two bytes
        "x" + Repeated("\xC3\xA9", 120) + "_kzm.jpg",     // the same, one byte further on
        Repeated("\xE2\x82\xAC", 80) + "_kzm.jpg",        // €, three bytes
        "xy" + Repeated("\xE2\x82\xAC", 80) + "_kzm.jpg",
        Repeated("\xF0\x9F\x93\xB7", 60) + "_kzm.jpg",    // a camera, four bytes
        "x" + Repeated("\xF0\x9F\x93\xB7", 60) + "_kzm.jpg",
    };
    TempDir dir;
    for (const std::string& finalName : cases) {
        SCOPED_TRACE(finalName);
        const std::string name = UnfinishedNameFor(finalName);
        EXPECT_LE(name.size(), static_cast<size_t>(NAME_MAX));
        ASSERT_TRUE(name.starts_with("."));
        const size_t at = name.rfind(suffix);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(name.size(), at + suffix.size() + 8);
        const std::string kept = name.substr(1, at - 1);
        ASSERT_TRUE(finalName.starts_with(kept));
        if (kept.size() < finalName.size()) {
            EXPECT_NE(static_cast<unsigned char>(finalName[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
            EXPECT_GT(kept.size() + 4, static_cast<size_t>(NAME_MAX) - 1 - suffix.size() - 8) << "cut more than needed";
        }
        // The file system takes it.
        const int fd = ::open(dir.File(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(UnfinishedNameFor("beach_kzm.jpg").substr(0, 14 + suffix.size()), ".beach_kzm.jpg" + suffix);
}

}  // namespace
}  // namespace kzm::test
