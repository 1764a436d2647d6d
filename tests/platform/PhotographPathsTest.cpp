// Which photographs a folder lists and a list of named paths (command-line names, dropped files)
// brings, on a small folder tree of real and sham JPEG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PhotographFolder.h"
#include "platform/PhotographPaths.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// dir/
//   a.jpg  b.JPEG  notes.txt  scan (a JPEG without an extension)  fake.jpg (text with a JPEG name)
//   album/  IMG_10.jpg IMG_2.JPG IMG_1.jpeg IMG_3.jpe notes.txt .hidden.jpg link.jpg (-> IMG_2.JPG)
//           dangling.jpg (-> nothing)  sub.jpg/ (a folder)  inner/IMG_0.jpg (not listed: no recursion)
//           IMG_1_kzm.jpg IMG_3_KZM.Jpg (copies from an earlier Resize, not listed)
//           IMG_4_kzm.jpeg (not a name the program gives a copy: listed)
//   empty/
class PhotographPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteTestJpeg(dir.File("a.jpg"), 8, 8);
        test::WriteTestJpeg(dir.File("b.JPEG"), 8, 8);
        test::WriteTestJpeg(dir.File("scan"), 8, 8);
        test::WriteFileBytes(dir.File("notes.txt"), {'h', 'i'});
        test::WriteFileBytes(dir.File("fake.jpg"), {'h', 'i'});
        fs::create_directories(dir.Path() / "album" / "sub.jpg");
        fs::create_directories(dir.Path() / "album" / "inner");
        fs::create_directories(dir.Path() / "empty");
        for (const char* name : {"IMG_10.jpg", "IMG_2.JPG", "IMG_1.jpeg", "IMG_3.jpe", ".hidden.jpg", "inner/IMG_0.jpg", "IMG_1_kzm.jpg",
                                 "IMG_3_KZM.Jpg", "IMG_4_kzm.jpeg"})
            test::WriteTestJpeg(Album(name), 8, 8);
        test::WriteFileBytes(Album("notes.txt"), {'h', 'i'});
        fs::create_symlink("IMG_2.JPG", Album("link.jpg"));
        fs::create_symlink("nothing.jpg", Album("dangling.jpg"));
        saved = GetCurrentDir();
        ASSERT_TRUE(SetCurrentDir(dir.Path().string()));
    }
    void TearDown() override { SetCurrentDir(saved); }

    std::string Album(const std::string& name) const { return dir.File("album/" + name); }
    Paths AlbumListed() const {
        return {Album("IMG_1.jpeg"), Album("IMG_2.JPG"), Album("IMG_3.jpe"), Album("IMG_4_kzm.jpeg"), Album("IMG_10.jpg"),
                Album("link.jpg")};
    }

    test::TempDir dir;
    std::string saved;
};

TEST_F(PhotographPathsTest, AFolderListsItsJpegFilesInNaturalOrder) {
    EXPECT_EQ(ListPhotographFolder(dir.File("album")), AlbumListed());
    // However the folder is spelled, the paths are absolute and in normal form.
    EXPECT_EQ(ListPhotographFolder("album/"), AlbumListed());
    EXPECT_EQ(ListPhotographFolder("./empty/../album"), AlbumListed());
    EXPECT_EQ(ListPhotographFolder(dir.Path().string() + "//album"), AlbumListed());
    EXPECT_EQ(ListPhotographFolder("empty"), Paths{});
    EXPECT_EQ(ListPhotographFolder("missing"), Paths{});
    EXPECT_EQ(ListPhotographFolder("a.jpg"), Paths{});
}

struct NamedCase {
    const char* what;
    Paths named;     // relative to the tree's folder, the working directory
    Paths expected;  // names in the tree; made absolute below
};

TEST_F(PhotographPathsTest, NamedPathsBringTheirPhotographsInOrder) {
    const Paths album = {"album/IMG_1.jpeg", "album/IMG_2.JPG",  "album/IMG_3.jpe",
                         "album/IMG_4_kzm.jpeg", "album/IMG_10.jpg", "album/link.jpg"};
    auto concat = [](Paths a, const Paths& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<NamedCase> cases = {
        {"nothing named", {}, {}},
        {"files in the order given, a repeat listed again", {"b.JPEG", "a.jpg", "b.JPEG"}, {"b.JPEG", "a.jpg", "b.JPEG"}},
        {"relative spellings made absolute and normal", {"./a.jpg", "album/../b.JPEG", "empty//../a.jpg"}, {"a.jpg", "b.JPEG", "a.jpg"}},
        {"absolute paths", {dir.File("a.jpg")}, {"a.jpg"}},
        {"a folder, with or without a trailing slash", {"album", "album/"}, concat(album, album)},
        {"a folder between files", {"a.jpg", "album", "b.JPEG"}, concat(concat({"a.jpg"}, album), {"b.JPEG"})},
        {"an empty folder brings nothing", {"empty", "a.jpg"}, {"a.jpg"}},
        {"names of nothing passed over", {"missing.jpg", "", "a.jpg", "album/dangling.jpg"}, {"a.jpg"}},
        {"files that are not JPEG passed over", {"notes.txt", "album/notes.txt"}, {}},
        {"a JPEG by its content or by its name", {"scan", "fake.jpg"}, {"scan", "fake.jpg"}},
        {"a folder with a JPEG name is a folder", {"album/sub.jpg"}, {}},
        {"a hidden file named on its own is listed", {"album/.hidden.jpg"}, {"album/.hidden.jpg"}},
        {"a copy named on its own is listed", {"album/IMG_3_KZM.Jpg"}, {"album/IMG_3_KZM.Jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Paths expected;
        for (const auto& name : c.expected) expected.push_back(dir.File(name));
        EXPECT_EQ(PhotographsFromPaths(c.named), expected);
    }
}

}  // namespace
}  // namespace kzm
