// The hidden name a new copy takes where the file system has no unnamed files, and the removal of
// such files that a killed save left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileDescriptor.h"
#include "platform/ReplacingFileStream.h"
#include "platform/UnfinishedFiles.h"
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
        EXPECT_TRUE(IsUnfinishedName(name));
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

// Of the hidden files in a folder, only those a killed save of this user left are removed: a file
// of the program's pattern that the user owns and nobody holds locked. A save still writing holds
// its lock; another user's file, a link (and what it points at), a folder, a pipe and names that
// only look alike stay.
TEST(UnfinishedFiles, OnlyTheUsersUnlockedHiddenFilesOfThePatternAreRemoved) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string target = dir.File("note.txt");
    WriteFileBytes(target, {'n', 'o', 't', 'e'});
    TFileDescriptor heldByASave;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool removed;
    };
    const auto file = [](const std::string& path) { WriteFileBytes(path, {'p', 'a', 'r', 't'}); };
    const std::vector<Case> cases = {
        {".beach_kzm.jpg.kzmresize-unfinished-abcd1234", file, true},
        {".IMG_1_kzm.jpg.kzmresize-unfinished-0000zzzz",
         [&](const std::string& path) {
             file(path);
             heldByASave.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
             ASSERT_EQ(::flock(heldByASave.Get(), LOCK_EX | LOCK_NB), 0);
         },
         false},
        {".b_kzm.jpg.kzmresize-unfinished-abcd1234",
         [&](const std::string& path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); }, false},
        {".c_kzm.jpg.kzmresize-unfinished-abcd1234", [](const std::string& path) { fs::create_directory(path); }, false},
        {".d_kzm.jpg.kzmresize-unfinished-abcd1234",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
        {".e_kzm.jpg.kzmresize-unfinished-ABCD1234", file, false},
        {"e_kzm.jpg.kzmresize-unfinished-abcd1234", file, false},
        {".f_kzm.jpg.kzmresize-unfinished-abcd123", file, false},
        {".g_kzm.jpg.kzmresize-unfinished-abcd12345", file, false},
    };
    std::vector<Case> all = cases;
    if (::geteuid() == 0) {
        all.push_back({".a_kzm.jpg.kzmresize-unfinished-abcd1234",
                       [&](const std::string& path) {
                           file(path);
                           ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                       },
                       false});
    }
    for (const Case& c : all) c.make(dir.File(c.name));

    const TFileDescriptor folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    RemoveAbandonedUnfinishedFilesNow(folder.Get());

    for (const Case& c : all) {
        struct stat info {};
        EXPECT_EQ(::lstat(dir.File(c.name).c_str(), &info) != 0, c.removed) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{'n', 'o', 't', 'e'}));
    // Once the save that held it has ended, its file goes too.
    heldByASave.Reset();
    RemoveAbandonedUnfinishedFilesNow(folder.Get());
    struct stat info {};
    EXPECT_NE(::lstat(dir.File(".IMG_1_kzm.jpg.kzmresize-unfinished-0000zzzz").c_str(), &info), 0);
}

}  // namespace
}  // namespace kzm::test
