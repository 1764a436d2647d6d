// Saving a copy: whatever holds the copy's name, whatever the disk or another process does, the
// photograph and every other file keep their bytes, and the name holds a whole copy or what it held.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"
#include "robustness/OriginalWatch.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

namespace fs = std::filesystem;

// What a name in a folder tree is, without following links: its kind, a link's target, a file's
// bytes and permission bits.
struct TEntry {
    char kind = '?';  // f file, d folder, l link, p pipe
    std::string target;
    std::vector<uint8_t> bytes;
    unsigned mode = 0;
    bool operator==(const TEntry&) const = default;
};

std::map<std::string, TEntry> Snapshot(const fs::path& root) {
    std::map<std::string, TEntry> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat info {};
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &info) != 0) continue;
        TEntry entry;
        entry.mode = info.st_mode & 07777;
        if (S_ISREG(info.st_mode)) {
            entry.kind = 'f';
            entry.bytes = ReadFileBytes(path);
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = 'd';
        } else if (S_ISLNK(info.st_mode)) {
            entry.kind = 'l';
            entry.target = fs::read_symlink(it->path()).string();
        } else if (S_ISFIFO(info.st_mode)) {
            entry.kind = 'p';
        }
        entries[fs::relative(it->path(), root).string()] = entry;
    }
    return entries;
}

int CopyHeight(const std::string& path) {
    TJPEGImage copy;
    copy.ReadFromFile(path);
    TBitmap picture;
    copy.CopyToBitmap(picture);  // decodes whole, or raises
    return picture.Height();
}

// Every kind of thing that can hold the copy's name. Only a plain file of the user's that may be
// written is replaced, by a new file: other names of the old one (a hard link in another folder, or
// the photograph's own name where the copy's name is another hard link of it) keep their bytes. The
// photograph is kept where its name is a symbolic link to the copy's name: that name is then the
// only one its picture has. Anything else is refused with "Cannot create file", and left as it is.
TEST(WhatHoldsTheCopysName, OnlyAWritablePlainFileIsReplacedAndNoOtherFileChanges) {
    struct Case {
        const char* name;
        std::function<void(const std::string& photo, const std::string& copy, const std::string& other)> place;
        bool replaced;
        bool asRootOnly = false;  // giving a file to another user needs root
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) {}, true},
        {"a writable file", [](auto&, auto& copy, auto&) { WriteFileBytes(copy, {'o', 'l', 'd'}); }, true},
        {"a hard link to the photograph",
         [](auto& photo, auto& copy, auto&) { ASSERT_EQ(::link(photo.c_str(), copy.c_str()), 0); }, true},
        // The photograph's only picture is at the copy's name: replacing it would lose it.
        {"the photograph, which the photograph's name is a symbolic link to",
         [](auto& photo, auto& copy, auto&) {
             ASSERT_EQ(::rename(photo.c_str(), copy.c_str()), 0);
             ASSERT_EQ(::symlink("beach_kzm.jpg", photo.c_str()), 0);
         },
         false},
        {"a hard link to a file in another folder",
         [](auto&, auto& copy, auto& other) { ASSERT_EQ(::link(other.c_str(), copy.c_str()), 0); }, true},
        // The photograph's name leads to a file in another folder, which keeps the picture.
        {"a hard link to the photograph, whose name is a symbolic link to another folder",
         [](auto& photo, auto& copy, auto& other) {
             const std::string elsewhere = fs::path(other).parent_path() / "beach.jpg";
             ASSERT_EQ(::rename(photo.c_str(), elsewhere.c_str()), 0);
             ASSERT_EQ(::symlink("../other/beach.jpg", photo.c_str()), 0);
             ASSERT_EQ(::link(elsewhere.c_str(), copy.c_str()), 0);
         },
         true},
        // Not the user's to replace, though the folder would let them (root included).
        {"a writable file another user owns",
         [](auto&, auto& copy, auto&) {
             WriteFileBytes(copy, {'t', 'h', 'e', 'i', 'r', 's'});
             ASSERT_EQ(::chmod(copy.c_str(), 0666), 0);
             ASSERT_EQ(::chown(copy.c_str(), ::geteuid() == 65534 ? 65533 : 65534, static_cast<gid_t>(-1)), 0);
         },
         false, /*asRootOnly=*/true},
        {"a read-only file",
         [](auto&, auto& copy, auto&) {
             WriteFileBytes(copy, {'o', 'l', 'd'});
             ASSERT_EQ(::chmod(copy.c_str(), 0444), 0);
         },
         false},
        {"a symbolic link to the photograph",
         [](auto&, auto& copy, auto&) { ASSERT_EQ(::symlink("beach.jpg", copy.c_str()), 0); }, false},
        {"a symbolic link to a file in another folder",
         [](auto&, auto& copy, auto& other) { ASSERT_EQ(::symlink(other.c_str(), copy.c_str()), 0); }, false},
        {"a dangling symbolic link",
         [](auto&, auto& copy, auto& other) {
             ASSERT_EQ(::symlink((other + ".new").c_str(), copy.c_str()), 0);
         },
         false},
        {"a symbolic link to a folder",
         [](auto&, auto& copy, auto& other) {
             ASSERT_EQ(::symlink(fs::path(other).parent_path().c_str(), copy.c_str()), 0);
         },
         false},
        {"a symbolic link to /dev/null",
         [](auto&, auto& copy, auto&) { ASSERT_EQ(::symlink("/dev/null", copy.c_str()), 0); }, false},
        {"a named pipe", [](auto&, auto& copy, auto&) { ASSERT_EQ(::mkfifo(copy.c_str(), 0644), 0); }, false},
        {"a folder",
         [](auto&, auto& copy, auto&) {
             fs::create_directory(copy);
             WriteFileBytes(copy + "/inside.txt", {'k', 'e', 'e', 'p'});
         },
         false},
    };
    for (const Case& c : cases) {
        if (c.asRootOnly && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        TempDir root;
        fs::create_directory(root.Path() / "photos");
        fs::create_directory(root.Path() / "other");
        const std::string photo = root.File("photos/beach.jpg");
        const std::string copy = root.File("photos/beach_kzm.jpg");
        const std::string other = root.File("other/note.txt");
        WriteTestJpeg(photo, 300, 600);
        WriteFileBytes(other, {'n', 'o', 't', 'e'});
        c.place(photo, copy, other);
        const auto before = Snapshot(root.Path());
        const TOriginalWatch original(photo);

        if (c.replaced) {
            EXPECT_EQ(ResizePhotograph(photo, 400).outcome, TResizeOutcome::Written);
            EXPECT_EQ(CopyHeight(copy), 400);
        } else {
            try {
                ResizePhotograph(photo, 400);
                ADD_FAILURE() << "the copy was written";
            } catch (const EFCreateError& error) {
                EXPECT_EQ(error.Message(), "Cannot create file " + copy);
            }
        }
        EXPECT_TRUE(original.Untouched());
        auto after = Snapshot(root.Path());
        auto expected = before;
        if (c.replaced) {
            ASSERT_EQ(after.count("photos/beach_kzm.jpg"), 1u);
            EXPECT_EQ(after["photos/beach_kzm.jpg"].kind, 'f');
            expected.erase("photos/beach_kzm.jpg");
            after.erase("photos/beach_kzm.jpg");
        }
        EXPECT_EQ(after, expected);  // every other name, hidden ones included, as it was
    }
}

// The batch tool and a hard link of the photograph at its copy's name (ln a.jpg a_kzm.jpg): the
// link is replaced by the copy, and the photograph keeps its bytes under its own name.
TEST(WhatHoldsTheCopysName, AHardLinkOfThePhotographIsReplacedByTheBatchTool) {
    TempDir dir;
    const std::string photo = dir.File("a.jpg");
    const std::string copy = dir.File("a_kzm.jpg");
    WriteTestJpeg(photo, 300, 600);
    ASSERT_EQ(::link(photo.c_str(), copy.c_str()), 0);
    const TOriginalWatch original(photo);
    int status = -1;
    const std::string printed = RunShellOutput(Quoted(KZM_BATCH_TOOL) + " " + Quoted(photo), &status);
    EXPECT_EQ(printed, photo + ": written " + copy + "\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CopyHeight(copy), 400);
    EXPECT_TRUE(original.Untouched());
}

// A photograph that is a symbolic link to its own copy's name (a.jpg -> a_kzm.jpg, the only
// picture), given to the batch tool by its name or in its folder: refused, and the picture kept.
TEST(WhatHoldsTheCopysName, APhotographLinkedToItsCopysNameIsRefusedByTheBatchTool) {
    for (const bool byFolder : {false, true}) {
        SCOPED_TRACE(byFolder ? "the folder given" : "the photograph given");
        TempDir dir;
        const std::string copy = dir.File("a_kzm.jpg");
        WriteTestJpeg(copy, 300, 600);
        ASSERT_EQ(::symlink("a_kzm.jpg", dir.File("a.jpg").c_str()), 0);
        const std::vector<uint8_t> picture = ReadFileBytes(copy);
        int status = -1;
        const std::string printed = RunShellOutput(
            Quoted(KZM_BATCH_TOOL) + " -j 1 " + Quoted(byFolder ? dir.Path().string() : dir.File("a.jpg")), &status);
        EXPECT_NE(printed.find(dir.File("a.jpg") + ": failed: Cannot create file " + copy + "\n"), std::string::npos)
            << printed;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadFileBytes(copy), picture);
    }
}

// The copy may be read by whoever may read the photograph, limited by the umask; its owner may
// always write it, so that a read-only photograph's copy can be made again. A replaced copy takes
// the new bits.
TEST(CopyPermissions, FollowThePhotographLimitedByTheUmask) {
    struct Case {
        unsigned umask, photograph, copy;
    };
    const Case cases[] = {
        {022, 0600, 0600}, {022, 0644, 0644}, {022, 0664, 0644}, {022, 0444, 0644}, {022, 0400, 0600},
        {077, 0600, 0600}, {077, 0644, 0600}, {077, 0664, 0600}, {077, 0444, 0600}, {002, 0664, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << "umask " << c.umask << ", photograph " << c.photograph);
        TempDir dir;
        const std::string photo = dir.File("beach.jpg");
        const std::string copy = dir.File("beach_kzm.jpg");
        WriteTestJpeg(photo, 64, 480);
        ASSERT_EQ(::chmod(photo.c_str(), c.photograph), 0);
        WriteFileBytes(copy, {'o', 'l', 'd'});
        ASSERT_EQ(::chmod(copy.c_str(), 0666), 0);  // an old copy that anybody could write
        const mode_t previous = ::umask(c.umask);
        const TResizeOutcome outcome = ResizePhotograph(photo, 400).outcome;
        ::umask(previous);
        EXPECT_EQ(outcome, TResizeOutcome::Written);
        struct stat info {};
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.copy) << std::oct << (info.st_mode & 0777);
    }
}

// Whether the user uid, of the group gid and no other, may read path (tried with setpriv).
bool ReadableAs(const std::string& path, uid_t uid, gid_t gid) {
    return RunShell("setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
                    " --clear-groups head -c 1 " + Quoted(path) + " >/dev/null 2>&1") == 0;
}

gid_t GroupOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_gid : static_cast<gid_t>(-1);
}

// The copy lets in exactly the readers the photograph lets in: it takes the photograph's group
// (not the user's, nor a set-group-ID folder's) and its ACL (not the folder's default ACL), tried
// as users of the photograph's group, of the user's and of neither. Root may give a file any
// group, so the copy's readers are the photograph's.
TEST(CopyReaders, TheCopyShutsOutWhomThePhotographShutsOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another group and trying users needs root";
    if (RunShell("command -v setfacl >/dev/null && setpriv --reuid=65534 true 2>/dev/null") != 0)
        GTEST_SKIP() << "setfacl (package acl) or setpriv missing";
    constexpr gid_t kPhotoGroup = 4242, kFolderGroup = 4245;
    struct Case {
        const char* name;
        unsigned mode;
        const char* photoAcl;   // setfacl -m entries for the photograph, or ""
        const char* folderSetup;  // shell commands in the folder, or ""
    };
    const Case cases[] = {
        {"a photograph of another group", 0640, "", ""},
        {"an ACL that shuts one user out of a photograph others may read", 0644, "u:65534:---", ""},
        {"an ACL that lets one user into a private photograph", 0600, "u:4243:r--", ""},
        {"a folder whose default ACL lets a user in", 0600, "", "setfacl -d -m u:65534:r-- ."},
        {"a set-group-ID folder of a third group", 0640, "", "chgrp 4245 . && chmod g+s ."},
    };
    // uid, gid: of the photograph's group, of the user's (root's), of the folder's, of none.
    const std::pair<uid_t, gid_t> readers[] = {{65534, kPhotoGroup}, {4243, 0}, {4244, kFolderGroup}, {65534, 65534}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const std::string photo = dir.File("beach.jpg");
        const std::string copy = dir.File("beach_kzm.jpg");
        if (*c.folderSetup) {
            ASSERT_EQ(RunShell("cd " + Quoted(dir.Path().string()) + " && " + c.folderSetup), 0);
        }
        WriteTestJpeg(photo, 64, 480);
        ASSERT_EQ(::chown(photo.c_str(), static_cast<uid_t>(-1), kPhotoGroup), 0);
        ASSERT_EQ(RunShell("setfacl -b " + Quoted(photo)), 0);
        ASSERT_EQ(::chmod(photo.c_str(), c.mode), 0);
        if (*c.photoAcl) {
            ASSERT_EQ(RunShell("setfacl -m " + std::string(c.photoAcl) + " " + Quoted(photo)), 0);
        }
        const mode_t previous = ::umask(022);
        const TResizeOutcome outcome = ResizePhotograph(photo, 400).outcome;
        ::umask(previous);
        ASSERT_EQ(outcome, TResizeOutcome::Written);
        EXPECT_EQ(GroupOf(copy), kPhotoGroup);
        for (const auto& [uid, gid] : readers) {
            EXPECT_EQ(ReadableAs(copy, uid, gid), ReadableAs(photo, uid, gid)) << "user " << uid << ", group " << gid;
        }
        EXPECT_EQ(RunShellOutput("getfacl -cp " + Quoted(copy) + " | grep -v '^user::'"),
                  RunShellOutput("getfacl -cp " + Quoted(photo) + " | grep -v '^user::'"));
    }
}

// A user who is not a member of the photograph's group cannot give the copy that group: the copy
// then keeps the user's own group without the group bits, so that nobody reads it through a group
// the photograph does not let in.
TEST(CopyReaders, WithoutThePhotographsGroupTheCopyHasNoGroupBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "running the tool as another user needs root";
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (RunShell(asNobody + Quoted(KZM_BATCH_TOOL) + " --help >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the unprivileged user cannot run the tool here";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
    const std::string photo = dir.File("beach.jpg");
    const std::string copy = dir.File("beach_kzm.jpg");
    WriteTestJpeg(photo, 64, 480);
    ASSERT_EQ(::chown(photo.c_str(), 65534, 4242), 0);
    ASSERT_EQ(::chmod(photo.c_str(), 0640), 0);
    int status = -1;
    const std::string printed =
        RunShellOutput("umask 022 && " + asNobody + Quoted(KZM_BATCH_TOOL) + " " + Quoted(photo) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << printed;
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << std::oct << (info.st_mode & 0777);
    EXPECT_FALSE(ReadableAs(copy, 4243, 65534));
}

// A disk that fills up while the copy is written (here: a file size limit, which the kernel
// enforces like a full disk): the error names the copy, the old copy is left whole and no partial
// or hidden file remains.
TEST(FullDisk, KeepsTheOldCopyAndLeavesNothingPartial) {
    TempDir dir;
    const std::string photo = dir.File("beach.jpg");
    const std::string copy = dir.File("beach_kzm.jpg");
    WriteTestJpeg(photo, 1200, 800);
    WriteFileBytes(copy, {'o', 'l', 'd'});
    const TOriginalWatch original(photo);

    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    small.rlim_cur = 20000;  // far below the copy's size
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        ResizePhotograph(photo, 400);
        ADD_FAILURE() << "a write to a full disk passed as success";
    } catch (const EFWriteError& error) {
        EXPECT_EQ(error.Message(), "Cannot write file " + copy);
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(ReadFileBytes(copy), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"beach.jpg", "beach_kzm.jpg"}));
    EXPECT_TRUE(original.Untouched());
}

// Two processes that write the same copy name at once (beach.jpg and beach.jpeg share
// beach_kzm.jpg) each write a file of their own: the last rename wins, and the copy is always one
// of the two whole copies, never a mixture.
TEST(SameCopyName, TwoProcessesWritingItAtOnceLeaveAWholeCopy) {
    TempDir dir;
    const std::string jpg = dir.File("beach.jpg");
    const std::string jpeg = dir.File("beach.jpeg");
    const std::string copy = dir.File("beach_kzm.jpg");
    WriteTestJpeg(jpg, 900, 600);
    WriteTestJpeg(jpeg, 600, 900);
    const std::string tool = Quoted(KZM_BATCH_TOOL) + " -j 1 ";
    ASSERT_EQ(RunShell(tool + Quoted(jpg) + " >/dev/null"), 0);
    const auto fromJpg = ReadFileBytes(copy);
    ASSERT_EQ(RunShell(tool + Quoted(jpeg) + " >/dev/null"), 0);
    const auto fromJpeg = ReadFileBytes(copy);
    ASSERT_NE(fromJpg, fromJpeg);

    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        const std::string both = "(" + tool + Quoted(jpg) + " & " + tool + Quoted(jpeg) + " & wait) 2>&1";
        const std::string printed = RunShellOutput(both);
        EXPECT_EQ(printed.find("failed"), std::string::npos) << printed;
        EXPECT_NE(printed.find(jpg + ": written"), std::string::npos) << printed;
        EXPECT_NE(printed.find(jpeg + ": written"), std::string::npos) << printed;
        const auto bytes = ReadFileBytes(copy);
        EXPECT_TRUE(bytes == fromJpg || bytes == fromJpeg) << bytes.size() << " bytes";
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"beach.jpeg", "beach.jpg", "beach_kzm.jpg"}));
    }
}

}  // namespace
}  // namespace kzm::test
