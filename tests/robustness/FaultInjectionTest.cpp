// Faults the file system or the user inflict while a copy is saved, injected into the batch tool's
// own system calls with strace: a full disk, I/O errors, a failing rename, a file system without
// renameat2's flags, a kill at every step, Ctrl-C; and other programs changing the folder while the
// tool is held at a chosen call. Whatever happens, the name holds what it held or the whole new
// copy, the outcome is reported as it happened, nothing but the copy's name is touched, and nothing
// is left beside it but, after a kill, a hidden file whose name says what it is.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processing/JpegImage.h"
#include "robustness/OriginalWatch.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

namespace fs = std::filesystem;

std::string TextOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TTracedRun {
    int status = -1;     // the shell's: 128 + n when killed by signal n
    std::string printed;  // standard output
    std::string errors;   // standard error
    std::string log;      // strace's
};

// A change another program makes in the folder while strace holds the tool at the start of the
// `number`th call of `call` (for a second: long enough for the change on a busy machine).
struct TMeddling {
    std::string call;
    int number = 1;
    std::string command;  // a shell command
};

constexpr const char* kTracedCalls = "openat,close,write,fsync,linkat,renameat,renameat2,unlinkat,fcntl";

// Runs `kzmresize-batch -j 1 photo` under strace with the given -e inject options, and meddling
// with the folder meanwhile if asked to.
TTracedRun RunTraced(const TempDir& scratch, const std::string& photo, const std::string& injections,
                     const std::optional<TMeddling>& meddling = std::nullopt) {
    const std::string log = scratch.File("strace.log"), out = scratch.File("out"), err = scratch.File("err");
    // LeakSanitizer cannot work under a tracer; in a sanitizer build it is left to the other tests.
    std::string traced = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o " +
                         Quoted(log) + " -e trace=" + kTracedCalls + " " + injections;
    if (meddling)
        traced += " -e inject=" + meddling->call + ":delay_enter=1000000:when=" + std::to_string(meddling->number);
    traced += " " + Quoted(KZM_BATCH_TOOL) + " -j 1 " + Quoted(photo) + " >" + Quoted(out) + " 2>" + Quoted(err);
    std::string command = traced + "; echo $?";
    if (meddling) {
        // strace writes a call's opening before it holds the call, so the log tells when to meddle.
        command = "rm -f " + Quoted(log) + "; (" + traced + ") & traced=$!; tries=0; while :; do n=$(grep -c ' " +
                  meddling->call + "(' " + Quoted(log) + " 2>/dev/null); [ \"${n:-0}\" -ge " +
                  std::to_string(meddling->number) +
                  " ] && break; tries=$((tries + 1)); [ $tries -ge 6000 ] && break; sleep 0.01; done; (" +
                  meddling->command + ") >/dev/null; wait $traced; echo $?";
    }
    TTracedRun run;
    run.status = std::stoi(RunShellOutput(command));
    run.printed = TextOf(out);
    run.errors = TextOf(err);
    run.log = TextOf(log);
    return run;
}

// Which call of each kind (counting from 1) makes the unnamed file, writes the copy's bytes and
// closes the photograph, from a run without faults, so that just those calls can be made to fail
// or be held. The count is not simply 1: a sanitizer build writes to pipes of its own as it goes.
struct TCallNumbers {
    int unnamedFileOpenat = 0;
    int copyWrite = 0;
    int photographClose = 0;
    std::string log;  // the run's strace log
};

TCallNumbers FindCalls(const TempDir& scratch, const std::string& photo, const std::string& injections = "") {
    const TTracedRun run = RunTraced(scratch, photo, injections);
    const std::string photographOpen = fs::path(photo).filename().string() + "\", O_RDONLY";
    std::istringstream lines(run.log);
    TCallNumbers numbers;
    numbers.log = run.log;
    int openats = 0, writes = 0, closes = 0;
    std::string photographFd;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" openat(") != std::string::npos) {
            ++openats;
            if (numbers.unnamedFileOpenat == 0 && line.find("O_TMPFILE") != std::string::npos)
                numbers.unnamedFileOpenat = openats;
            if (photographFd.empty() && line.find(photographOpen) != std::string::npos)
                photographFd = line.substr(line.rfind("= ") + 2);
        } else if (line.find(" write(") != std::string::npos) {
            ++writes;
            if (numbers.copyWrite == 0 && line.find(R"("\377\330)") != std::string::npos) numbers.copyWrite = writes;
        } else if (line.find(" close(") != std::string::npos) {
            ++closes;
            if (numbers.photographClose == 0 && !photographFd.empty() &&
                line.find(" close(" + photographFd + ")") != std::string::npos)
                numbers.photographClose = closes;
        }
    }
    return numbers;
}

// True when some line of the strace log holds every one of the parts and shows the call failed by
// injection.
bool InjectedCall(const std::string& log, const std::vector<std::string>& parts) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        bool all = line.find("(INJECTED)") != std::string::npos;
        for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

bool StraceWorks() { return RunShell("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// The hidden name a new file has where the file system gives it none of its own.
bool IsHiddenNameOf(const std::string& name, const std::string& copyName) {
    const std::string prefix = "." + copyName + ".kzmresize-unfinished-";
    return name.size() == prefix.size() + 8 && name.starts_with(prefix) &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", prefix.size()) == std::string::npos;
}

bool IsWholeCopy(const std::string& path) {
    if (!fs::is_regular_file(path)) return false;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() < 4 || bytes[bytes.size() - 2] != 0xFF || bytes.back() != 0xD9) return false;
    TJPEGImage written;
    written.ReadFromFile(path);
    return written.PixelHeight() == 400;
}

// Folders on the file systems the saving is tried on: the temporary folder's (ext4 on most
// machines) and, where it is another one, tmpfs.
std::vector<std::string> FileSystemsToTry() {
    std::vector<std::string> bases{fs::temp_directory_path().string()};
    struct statfs shm {}, tmp {};
    if (::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0 &&
        ::statfs(bases[0].c_str(), &tmp) == 0 && tmp.f_type != TMPFS_MAGIC)
        bases.push_back("/dev/shm");
    return bases;
}

// Every fault at every step, for a first copy and for one that replaces an old copy, with an unnamed
// new file and with one that has a hidden name from the start (a file system without unnamed
// files, made so by refusing O_TMPFILE).
TEST(FaultWhileSaving, OldCopyStaysWholeAndNothingIsLeftBehind) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // FailsFolderFlush: the new copy holds the name, but is not reported written.
    enum class TAfter { FailsWrite, FailsCreate, FailsFolderFlush, Written, Killed, Stopped };
    // What a kill leaves under a hidden name beside the copy.
    enum class TLeftover { Nothing, PartOfTheNewCopy, TheNewCopy, TheOldCopy };
    struct Case {
        const char* name;
        // -e inject=CALL:... options; "{write}" stands for the copy's write call. A case applies only
        // where a run without faults makes the call.
        std::string injection;
        std::vector<std::string> injected;  // what the strace log shows of the failed call, when it is an error
        TAfter after;
        int status;
        TLeftover leftover = TLeftover::Nothing;  // after a kill, where the new file starts unnamed
        bool killedWithTheNewCopyInPlace = false;
    };
    const Case cases[] = {
        {"disk full while writing", "-e inject=write:error=ENOSPC:when={write}", {"write(", R"("\377\330)"},
         TAfter::FailsWrite, 1},
        {"I/O error while writing", "-e inject=write:error=EIO:when={write}", {"write(", R"("\377\330)"},
         TAfter::FailsWrite, 1},
        {"I/O error while flushing", "-e inject=fsync:error=EIO:when=1", {"fsync("}, TAfter::FailsWrite, 1},
        {"I/O error while flushing the folder", "-e inject=fsync:error=EIO:when=2", {"fsync("},
         TAfter::FailsFolderFlush, 1},
        {"no room for a name", "-e inject=linkat:error=ENOSPC", {"linkat("}, TAfter::FailsCreate, 1},
        {"the rename fails", "-e inject=renameat2:error=EIO", {"renameat2("}, TAfter::FailsCreate, 1},
        // The old copy, exchanged, cannot be removed: it gets its name back, and the new file goes.
        {"the old copy cannot be removed", "-e inject=unlinkat:error=EIO:when=1", {"unlinkat("}, TAfter::FailsCreate,
         1},
        // Where renameat2's flags are missing the plain rename does the work.
        {"a file system without renameat2's flags", "-e inject=renameat2:error=EINVAL", {"renameat2("},
         TAfter::Written, 0},
        {"a kernel without renameat2", "-e inject=renameat2:error=ENOSYS", {"renameat2("}, TAfter::Written, 0},
        {"killed while writing", "-e inject=write:signal=KILL:when={write}", {}, TAfter::Killed, 128 + 9},
        {"killed while flushing", "-e inject=fsync:signal=KILL", {}, TAfter::Killed, 128 + 9},
        {"killed as the new file is linked", "-e inject=linkat:signal=KILL", {}, TAfter::Killed, 128 + 9},
        {"killed between the link and the rename", "-e inject=renameat2:signal=KILL", {}, TAfter::Killed, 128 + 9,
         TLeftover::TheNewCopy},
        {"killed as the old copy, exchanged, is removed", "-e inject=unlinkat:signal=KILL", {}, TAfter::Killed,
         128 + 9, TLeftover::TheOldCopy, true},
        {"SIGTERM while flushing", "-e inject=fsync:signal=TERM:when=1", {}, TAfter::Stopped, 128 + 15},
        {"Ctrl-C while writing", "-e inject=write:signal=INT:when={write}", {}, TAfter::Stopped, 128 + 2},
    };
    const std::vector<uint8_t> oldCopy = {'o', 'l', 'd', ' ', 'c', 'o', 'p', 'y'};
    for (const std::string& base : FileSystemsToTry()) {
        const bool firstFileSystem = base == fs::temp_directory_path().string();
        for (const bool replacing : {true, false}) {
            // The calls a run without faults makes, for each way of starting the new file.
            TCallNumbers calls, hiddenCalls;
            {
                TempDir dir(base), scratch;
                const std::string photo = dir.File("beach.jpg");
                WriteTestJpeg(photo, 1200, 800);
                if (replacing) WriteFileBytes(dir.File("beach_kzm.jpg"), oldCopy);
                calls = FindCalls(scratch, photo);
                ASSERT_GT(calls.unnamedFileOpenat, 0) << "the tool made no unnamed file";
                ASSERT_GT(calls.copyWrite, 0) << "the tool wrote no copy";
                fs::remove(dir.File("beach_kzm.jpg"));
                if (replacing) WriteFileBytes(dir.File("beach_kzm.jpg"), oldCopy);
                hiddenCalls = FindCalls(scratch, photo,
                                        "-e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(calls.unnamedFileOpenat));
            }
            for (const bool unnamed : {true, false}) {
                for (const Case& c : cases) {
                    // Elsewhere than the temporary folder, only what a kill leaves is tried again.
                    if (!firstFileSystem && c.after != TAfter::Killed) continue;
                    const std::string call = c.injection.substr(c.injection.find('=') + 1,
                                                                c.injection.find(':') - c.injection.find('=') - 1);
                    if ((unnamed ? calls : hiddenCalls).log.find(" " + call + "(") == std::string::npos) continue;
                    SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed new file" : ", hidden new file") +
                                 (replacing ? ", replacing an old copy" : ", first copy") + ", in " + base);
                    TempDir dir(base), scratch;
                    const std::string photo = dir.File("beach.jpg");
                    const std::string copy = dir.File("beach_kzm.jpg");
                    WriteTestJpeg(photo, 1200, 800);
                    std::string injections = c.injection;
                    if (const size_t at = injections.find("{write}"); at != std::string::npos)
                        injections.replace(at, 7, std::to_string(calls.copyWrite));
                    if (!unnamed)
                        injections += " -e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(calls.unnamedFileOpenat);
                    if (replacing) WriteFileBytes(copy, oldCopy);
                    const TOriginalWatch original(photo);

                    const TTracedRun run = RunTraced(scratch, photo, injections);
                    EXPECT_EQ(run.status, c.status) << run.printed << run.errors;
                    if (!c.injected.empty()) {
                        EXPECT_TRUE(InjectedCall(run.log, c.injected)) << "the fault did not hit the call meant:\n" << run.log;
                    }
                    if (!unnamed) {
                        EXPECT_TRUE(InjectedCall(run.log, {"O_TMPFILE"})) << run.log;
                    }
                    bool newCopyInPlace = false;
                    switch (c.after) {
                        case TAfter::FailsWrite:
                        case TAfter::FailsCreate: {
                            const std::string message = c.after == TAfter::FailsWrite ? "Cannot write file " : "Cannot create file ";
                            EXPECT_EQ(run.printed, photo + ": failed: " + message + copy + "\n");
                            break;
                        }
                        case TAfter::FailsFolderFlush:
                            EXPECT_EQ(run.printed, photo + ": failed: Cannot write file " + copy + "\n");
                            newCopyInPlace = true;
                            break;
                        case TAfter::Written:
                            EXPECT_EQ(run.printed, photo + ": written " + copy + "\n");
                            EXPECT_NE(run.log.find(" renameat("), std::string::npos) << "no plain rename:\n" << run.log;
                            newCopyInPlace = true;
                            break;
                        case TAfter::Killed:
                            EXPECT_EQ(run.printed, "");
                            newCopyInPlace = c.killedWithTheNewCopyInPlace;
                            break;
                        case TAfter::Stopped:
                            // The photograph in progress was finished: its whole copy took the name.
                            EXPECT_EQ(run.printed, photo + ": written " + copy + "\n");
                            EXPECT_NE(run.errors.find("stopped by SIG"), std::string::npos) << run.errors;
                            newCopyInPlace = true;
                            break;
                    }
                    std::vector<std::string> names = FilesIn(dir.Path());
                    // What a kill leaves under a hidden name: where the new file has a hidden name from
                    // the start, a part of it; otherwise only when the kill comes after the new file was
                    // linked under a hidden name for the exchange with the old copy.
                    TLeftover leftover = TLeftover::Nothing;
                    if (c.after == TAfter::Killed)
                        leftover = c.leftover != TLeftover::Nothing ? c.leftover
                                   : unnamed                       ? TLeftover::Nothing
                                                                   : TLeftover::PartOfTheNewCopy;
                    if (leftover != TLeftover::Nothing) {
                        ASSERT_FALSE(names.empty());
                        EXPECT_TRUE(IsHiddenNameOf(names[0], "beach_kzm.jpg")) << names[0];
                        if (leftover == TLeftover::TheNewCopy) {
                            EXPECT_TRUE(IsWholeCopy(dir.File(names[0])));
                        } else if (leftover == TLeftover::TheOldCopy) {
                            EXPECT_EQ(ReadFileBytes(dir.File(names[0])), oldCopy);
                        }
                        names.erase(names.begin());
                    }
                    if (newCopyInPlace || replacing) {
                        EXPECT_EQ(names, (std::vector<std::string>{"beach.jpg", "beach_kzm.jpg"}));
                    } else {
                        EXPECT_EQ(names, (std::vector<std::string>{"beach.jpg"}));
                    }
                    if (newCopyInPlace) {
                        EXPECT_TRUE(IsWholeCopy(copy));
                    } else if (replacing) {
                        EXPECT_EQ(ReadFileBytes(copy), oldCopy);
                    }
                    EXPECT_TRUE(original.Untouched());
                }
            }
        }
    }
}

// What a name holds, without following a link: kind, a link's target, a file's bytes and mode.
std::string Describe(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    std::ostringstream text;
    text << std::oct << (info.st_mode & 07777) << ' ';
    if (S_ISLNK(info.st_mode)) return text.str() + "link to " + fs::read_symlink(path).string();
    if (S_ISFIFO(info.st_mode)) return text.str() + "pipe";
    if (S_ISDIR(info.st_mode)) return text.str() + "folder";
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return text.str() + "file " + std::string(bytes.begin(), bytes.end());
}

// Something put at the copy's name after the tool found it empty or holding an old copy, and
// before the new copy takes the name (the tool is held at its flush meanwhile). What may not be
// replaced stays exactly as it was put there and the copy fails; a copy another program wrote
// meanwhile is replaced, as an old copy is.
TEST(RaceWhileSaving, SomethingPutAtTheNameMeanwhileIsNotReplaced) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* name;
        const char* put;  // shell command run in the folder; $1 is the copy's name
        bool replaced;
    };
    const Case cases[] = {
        {"a symbolic link", "ln -sfn note.txt beach_kzm.jpg.new && mv -T beach_kzm.jpg.new beach_kzm.jpg", false},
        {"a read-only file",
         "printf fixed >beach_kzm.jpg.new && chmod 444 beach_kzm.jpg.new && mv -T beach_kzm.jpg.new beach_kzm.jpg", false},
        {"a named pipe", "rm -f beach_kzm.jpg && mkfifo beach_kzm.jpg", false},
        {"another program's copy", "printf theirs >beach_kzm.jpg.new && mv -T beach_kzm.jpg.new beach_kzm.jpg", true},
    };
    for (const bool replacing : {false, true}) {
        for (const bool unnamed : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed new file" : ", hidden new file") +
                             (replacing ? ", replacing an old copy" : ", first copy"));
                TempDir dir, scratch;
                const std::string photo = dir.File("beach.jpg");
                const std::string copy = dir.File("beach_kzm.jpg");
                WriteTestJpeg(photo, 1200, 800);
                WriteFileBytes(dir.File("note.txt"), {'n', 'o', 't', 'e'});
                std::string injections;
                if (!unnamed) {
                    if (replacing) WriteFileBytes(copy, {'o', 'l', 'd'});
                    injections = "-e inject=openat:error=EOPNOTSUPP:when=" +
                                 std::to_string(FindCalls(scratch, photo).unnamedFileOpenat);
                    fs::remove(copy);
                }
                if (replacing) WriteFileBytes(copy, {'o', 'l', 'd'});
                const TOriginalWatch original(photo);

                const TTracedRun run = RunTraced(scratch, photo, injections,
                                                 TMeddling{"fsync", 1, "cd " + Quoted(dir.Path().string()) + " && " + c.put});
                ASSERT_NE(run.log.find("(DELAYED)"), std::string::npos) << run.log;
                const std::vector<std::string> expectedNames{"beach.jpg", "beach_kzm.jpg", "note.txt"};
                if (c.replaced) {
                    EXPECT_EQ(run.status, 0) << run.errors;
                    EXPECT_EQ(run.printed, photo + ": written " + copy + "\n");
                    EXPECT_TRUE(IsWholeCopy(copy));
                } else {
                    // What was put there, described before the tool's turn came: as it is now.
                    TempDir reference;
                    RunShell("cd " + Quoted(reference.Path().string()) + " && " + c.put + " >/dev/null 2>&1");
                    EXPECT_EQ(run.status, 1) << run.errors;
                    EXPECT_EQ(run.printed, photo + ": failed: Cannot create file " + copy + "\n");
                    EXPECT_EQ(Describe(copy), Describe(reference.File("beach_kzm.jpg")));
                }
                EXPECT_EQ(FilesIn(dir.Path()), expectedNames);
                EXPECT_EQ(ReadFileBytes(dir.File("note.txt")), (std::vector<uint8_t>{'n', 'o', 't', 'e'}));
                EXPECT_TRUE(original.Untouched());
            }
        }
    }
}

// The photograph's folder looked up through a symbolic link that is switched to another folder,
// moved away or deleted after the photograph was opened (the tool is held as it closes the
// photograph): the copy goes into the folder the photograph was read from, or nowhere when it is
// gone, and nothing is made or replaced anywhere else.
TEST(RaceWhileSaving, TheCopyGoesIntoTheFolderThePhotographWasReadFrom) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* name;
        const char* change;  // shell command run in the root folder
        const char* copyLandsIn;  // none: the copy fails
    };
    const Case cases[] = {
        {"the link switched to another folder", "ln -sfn B link.new && mv -T link.new link", "A"},
        {"the folder moved away", "mv A A-moved", "A-moved"},
        {"the folder deleted", "mv A A-deleted && rm -r A-deleted", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root, scratch;
        for (const char* folder : {"A", "B"}) fs::create_directory(root.Path() / folder);
        ASSERT_EQ(::symlink("A", root.File("link").c_str()), 0);
        const std::string photo = root.File("link/beach.jpg");
        WriteTestJpeg(root.File("A/beach.jpg"), 1200, 800);
        WriteTestJpeg(root.File("B/beach.jpg"), 800, 1200);
        WriteFileBytes(root.File("B/beach_kzm.jpg"), {'B', 's', ' ', 'c', 'o', 'p', 'y'});
        const TCallNumbers calls = FindCalls(scratch, photo);
        ASSERT_GT(calls.photographClose, 0) << calls.log;
        fs::remove(root.File("A/beach_kzm.jpg"));
        const std::vector<uint8_t> otherPhotograph = ReadFileBytes(root.File("B/beach.jpg"));

        const TTracedRun run = RunTraced(
            scratch, photo, "",
            TMeddling{"close", calls.photographClose, "cd " + Quoted(root.Path().string()) + " && " + c.change});
        ASSERT_NE(run.log.find("(DELAYED)"), std::string::npos) << run.log;
        if (c.copyLandsIn) {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.printed, photo + ": written " + root.File("link/beach_kzm.jpg") + "\n");
            const fs::path landed = root.Path() / c.copyLandsIn;
            ASSERT_TRUE(IsWholeCopy((landed / "beach_kzm.jpg").string()));
            TJPEGImage copy;
            copy.ReadFromFile((landed / "beach_kzm.jpg").string());
            EXPECT_EQ(copy.PixelWidth(), 600);  // from A's 1200 x 800 photograph
            EXPECT_EQ(FilesIn(landed), (std::vector<std::string>{"beach.jpg", "beach_kzm.jpg"}));
        } else {
            EXPECT_EQ(run.status, 1) << run.errors;
            EXPECT_EQ(run.printed, photo + ": failed: Cannot create file " + root.File("link/beach_kzm.jpg") + "\n");
        }
        EXPECT_EQ(FilesIn(root.Path() / "B"), (std::vector<std::string>{"beach.jpg", "beach_kzm.jpg"}));
        EXPECT_EQ(ReadFileBytes(root.File("B/beach_kzm.jpg")), (std::vector<uint8_t>{'B', 's', ' ', 'c', 'o', 'p', 'y'}));
        EXPECT_EQ(ReadFileBytes(root.File("B/beach.jpg")), otherPhotograph);
        if (!c.copyLandsIn || std::string(c.copyLandsIn) != "A") {
            EXPECT_FALSE(fs::exists(root.Path() / "A"));  // not made again
        }
    }
}

// A save killed while it replaces an older copy leaves a hidden file (the new copy before the
// exchange, the old one after it); the next save into that folder removes it. A file of the same
// pattern that no killed save of this user left stays: a link (and what it points at), and, as root,
// another user's file.
TEST(KilledSave, ItsHiddenFileIsRemovedByTheNextSave) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    for (const char* killedAt : {"renameat2", "unlinkat"}) {
        SCOPED_TRACE(killedAt);
        TempDir dir, scratch;
        const std::string photo = dir.File("beach.jpg");
        const std::string copy = dir.File("beach_kzm.jpg");
        WriteTestJpeg(photo, 1200, 800);
        WriteFileBytes(copy, {'o', 'l', 'd'});
        WriteFileBytes(dir.File("note.txt"), {'n', 'o', 't', 'e'});
        const TTracedRun killed = RunTraced(scratch, photo, std::string("-e inject=") + killedAt + ":signal=KILL");
        ASSERT_EQ(killed.status, 128 + 9) << killed.errors;
        std::vector<std::string> names = FilesIn(dir.Path());
        ASSERT_EQ(names.size(), 4u);
        ASSERT_TRUE(IsHiddenNameOf(names[0], "beach_kzm.jpg")) << names[0];

        const std::string link = ".other_kzm.jpg.kzmresize-unfinished-aaaaaaaa";
        ASSERT_EQ(::symlink("note.txt", dir.File(link).c_str()), 0);
        std::vector<std::string> foreign{link};
        if (::geteuid() == 0) {
            const std::string theirs = ".their_kzm.jpg.kzmresize-unfinished-bbbbbbbb";
            WriteFileBytes(dir.File(theirs), {'t'});
            ASSERT_EQ(::chown(dir.File(theirs).c_str(), 65534, 65534), 0);
            foreign.push_back(theirs);
        }
        int status = -1;
        const std::string printed = RunShellOutput(Quoted(KZM_BATCH_TOOL) + " " + Quoted(photo), &status);
        EXPECT_EQ(status, 0) << printed;
        std::vector<std::string> expected = {"beach.jpg", "beach_kzm.jpg", "note.txt"};
        expected.insert(expected.end(), foreign.begin(), foreign.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(dir.Path()), expected);
        EXPECT_TRUE(IsWholeCopy(copy));
        EXPECT_EQ(ReadFileBytes(dir.File("note.txt")), (std::vector<uint8_t>{'n', 'o', 't', 'e'}));
    }
}

// "written" means the copy survives a power cut: the folder that holds its name is flushed (fsync
// on a descriptor of the folder) after the name is taken and before the line is printed.
TEST(Durability, TheFolderIsFlushedAfterTheNameIsTakenAndBeforeTheReport) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing an old copy" : "first copy");
        TempDir dir, scratch;
        const std::string photo = dir.File("beach.jpg");
        WriteTestJpeg(photo, 1200, 800);
        if (replacing) WriteFileBytes(dir.File("beach_kzm.jpg"), {'o', 'l', 'd'});
        const TTracedRun run = RunTraced(scratch, photo, "");
        ASSERT_EQ(run.status, 0) << run.errors;
        std::istringstream lines(run.log);
        std::vector<std::string> folderFds;
        int taken = -1, folderFlushed = -1, reported = -1, at = 0;
        for (std::string line; std::getline(lines, line); ++at) {
            if (line.find(" openat(") != std::string::npos && line.find("O_DIRECTORY") != std::string::npos &&
                line.find("O_PATH") == std::string::npos && line.find(" = ") != std::string::npos)
                folderFds.push_back(line.substr(line.rfind(" = ") + 3));
            // A copy of a folder descriptor, kept to flush the folder later.
            for (const std::string& fd : std::vector<std::string>(folderFds))
                if (line.find(" fcntl(" + fd + ", F_DUPFD") != std::string::npos && line.find(" = ") != std::string::npos)
                    folderFds.push_back(line.substr(line.rfind(" = ") + 3));
            const bool takesName = (line.find(" linkat(") != std::string::npos ||
                                    line.find("RENAME_EXCHANGE") != std::string::npos) &&
                                   line.find("\"beach_kzm.jpg\"") != std::string::npos;
            if (takesName && taken < 0) taken = at;
            for (const std::string& fd : folderFds)
                if (taken >= 0 && folderFlushed < 0 && line.find(" fsync(" + fd + ")") != std::string::npos &&
                    line.find("= 0") != std::string::npos)
                    folderFlushed = at;
            // The report's line is the only thing written to standard output (strace shows its start).
            if (line.find(" write(1, ") != std::string::npos && reported < 0) reported = at;
        }
        EXPECT_GE(taken, 0) << run.log;
        EXPECT_GT(folderFlushed, taken) << run.log;
        EXPECT_GT(reported, folderFlushed) << run.log;
    }
}

// A power cut right after the tool exits with status 0: the copy is there when the disk comes back.
// The disk is an ext4 file system in a file (loop device) whose journal commits only every minute
// unless asked; the cut is a copy of that file taken while it is still mounted, which holds
// exactly what had reached the device, and which is then mounted (replaying the journal) and
// looked at.
TEST(Durability, ACopyReportedWrittenSurvivesAPowerCut) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    TempDir scratch;
    const std::string image = scratch.File("disk.img"), cut = scratch.File("cut.img");
    const std::string mounted = scratch.File("mounted"), after = scratch.File("after");
    fs::create_directory(mounted);
    fs::create_directory(after);
    if (RunShell("truncate -s 64M " + Quoted(image) + " && mkfs.ext4 -q -F " + Quoted(image) + " >/dev/null 2>&1 && " +
                 "mount -o loop,commit=60 " + Quoted(image) + " " + Quoted(mounted) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "no loop device can be mounted here";
    struct TUnmount {
        std::string path;
        ~TUnmount() { RunShell("umount " + Quoted(path) + " 2>/dev/null"); }
    } unmountDisk{mounted};
    const std::string photo = (fs::path(mounted) / "beach.jpg").string();
    WriteTestJpeg(photo, 1200, 800);
    ASSERT_EQ(RunShell("sync -f " + Quoted(photo)), 0);  // the photograph was on the disk long before

    int status = -1;
    const std::string printed =
        RunShellOutput(Quoted(KZM_BATCH_TOOL) + " " + Quoted(photo) + " && cp --sparse=always " + Quoted(image) + " " +
                           Quoted(cut),
                       &status);
    ASSERT_EQ(status, 0) << printed;
    ASSERT_NE(printed.find(": written "), std::string::npos) << printed;
    ASSERT_EQ(RunShell("mount -o loop " + Quoted(cut) + " " + Quoted(after)), 0);
    const TUnmount unmountCut{after};
    EXPECT_TRUE(IsWholeCopy((fs::path(after) / "beach_kzm.jpg").string()))
        << "after the power cut: " << ::testing::PrintToString(FilesIn(after));
}

}  // namespace
}  // namespace kzm::test
