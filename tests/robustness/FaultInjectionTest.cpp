// Faults the file system or the user inflict while a copy is saved, injected into the batch tool's
// own system calls with strace: a full disk, I/O errors, a failing rename, a kill mid-write, Ctrl-C.
// Whatever happens, the old copy is whole or replaced by the whole new one, the outcome is reported
// as it happened, and nothing is left beside it (after a kill, only where the file system has no
// unnamed files, and then under a name that says what it is).
#include <filesystem>
#include <fstream>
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

// Runs `kzmresize-batch -j 1 photo` under strace with the given -e inject options.
TTracedRun RunTraced(const TempDir& scratch, const std::string& photo, const std::string& injections) {
    const std::string log = scratch.File("strace.log"), out = scratch.File("out"), err = scratch.File("err");
    // LeakSanitizer cannot work under a tracer; in a sanitizer build it is left to the other tests.
    const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o " + Quoted(log) +
                                " -e trace=openat,write,fsync,linkat,renameat " + injections + " " +
                                Quoted(KZM_BATCH_TOOL) + " -j 1 " + Quoted(photo) + " >" + Quoted(out) + " 2>" +
                                Quoted(err) + "; echo $?";
    TTracedRun run;
    run.status = std::stoi(RunShellOutput(command));
    run.printed = TextOf(out);
    run.errors = TextOf(err);
    run.log = TextOf(log);
    return run;
}

// Which call of each kind (counting from 1) makes the unnamed file and writes the copy's bytes, from
// a run without faults, so that just those calls can be made to fail. The count is not simply 1: a
// sanitizer build writes to pipes of its own as it goes.
struct TCallNumbers {
    int unnamedFileOpenat = 0;
    int copyWrite = 0;
};

TCallNumbers FindCalls(const TempDir& scratch, const std::string& photo) {
    const TTracedRun run = RunTraced(scratch, photo, "");
    std::istringstream lines(run.log);
    TCallNumbers numbers;
    int openats = 0, writes = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" openat(") != std::string::npos) {
            ++openats;
            if (numbers.unnamedFileOpenat == 0 && line.find("O_TMPFILE") != std::string::npos)
                numbers.unnamedFileOpenat = openats;
        } else if (line.find(" write(") != std::string::npos) {
            ++writes;
            if (numbers.copyWrite == 0 && line.find(R"("\377\330)") != std::string::npos) numbers.copyWrite = writes;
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

TEST(FaultWhileSaving, OldCopyStaysWholeAndNothingIsLeftBehind) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    enum class TAfter { FailsWrite, FailsCreate, Killed, Stopped };
    struct Case {
        const char* name;
        std::string injection;  // -e inject=... options; "{write}" stands for the copy's write call
        std::vector<std::string> injected;  // what the strace log shows of the failed call, when it is an error
        TAfter after;
        int status;
        bool unnamedOnly;  // the call exists only when the file starts without a name
    };
    const Case cases[] = {
        {"disk full while writing", "-e inject=write:error=ENOSPC:when={write}", {"write(", R"("\377\330)"},
         TAfter::FailsWrite, 1, false},
        {"I/O error while writing", "-e inject=write:error=EIO:when={write}", {"write(", R"("\377\330)"},
         TAfter::FailsWrite, 1, false},
        {"I/O error while flushing", "-e inject=fsync:error=EIO", {"fsync("}, TAfter::FailsWrite, 1, false},
        {"no room for a name", "-e inject=linkat:error=ENOSPC", {"linkat("}, TAfter::FailsCreate, 1, true},
        {"rename fails", "-e inject=renameat:error=EIO", {"renameat("}, TAfter::FailsCreate, 1, false},
        {"killed while writing", "-e inject=write:signal=KILL:when={write}", {}, TAfter::Killed, 128 + 9, false},
        {"killed while flushing", "-e inject=fsync:signal=KILL", {}, TAfter::Killed, 128 + 9, false},
        {"SIGTERM while flushing", "-e inject=fsync:signal=TERM", {}, TAfter::Stopped, 128 + 15, false},
        {"Ctrl-C while writing", "-e inject=write:signal=INT:when={write}", {}, TAfter::Stopped, 128 + 2, false},
    };
    const std::vector<uint8_t> oldCopy = {'o', 'l', 'd', ' ', 'c', 'o', 'p', 'y'};
    for (const bool unnamed : {true, false}) {
        for (const Case& c : cases) {
            if (c.unnamedOnly && !unnamed) continue;
            SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed new file" : ", hidden new file"));
            TempDir dir, scratch;
            const std::string photo = dir.File("beach.jpg");
            const std::string copy = dir.File("beach_kzm.jpg");
            WriteTestJpeg(photo, 1200, 800);
            const TCallNumbers calls = FindCalls(scratch, photo);
            ASSERT_GT(calls.unnamedFileOpenat, 0) << "the tool made no unnamed file";
            ASSERT_GT(calls.copyWrite, 0) << "the tool wrote no copy";
            std::string injections = c.injection;
            if (const size_t at = injections.find("{write}"); at != std::string::npos)
                injections.replace(at, 7, std::to_string(calls.copyWrite));
            if (!unnamed)
                injections += " -e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(calls.unnamedFileOpenat);
            WriteFileBytes(copy, oldCopy);
            const TOriginalWatch original(photo);

            const TTracedRun run = RunTraced(scratch, photo, injections);
            EXPECT_EQ(run.status, c.status) << run.printed << run.errors;
            if (!c.injected.empty()) {
                EXPECT_TRUE(InjectedCall(run.log, c.injected)) << "the fault did not hit the call meant:\n" << run.log;
            }
            if (!unnamed) {
                EXPECT_TRUE(InjectedCall(run.log, {"O_TMPFILE"})) << run.log;
            }
            switch (c.after) {
                case TAfter::FailsWrite:
                case TAfter::FailsCreate: {
                    const std::string message = c.after == TAfter::FailsWrite ? "Cannot write file " : "Cannot create file ";
                    EXPECT_EQ(run.printed, photo + ": failed: " + message + copy + "\n");
                    break;
                }
                case TAfter::Killed:
                    EXPECT_EQ(run.printed, "");
                    break;
                case TAfter::Stopped:
                    EXPECT_EQ(run.printed, photo + ": written " + copy + "\n");
                    EXPECT_NE(run.errors.find("stopped by SIG"), std::string::npos) << run.errors;
                    break;
            }
            std::vector<std::string> names = FilesIn(dir.Path());
            if (c.after == TAfter::Killed && !unnamed && names.size() == 3) {
                // The one leftover a kill may cause, where a new file needs a name from its start.
                const std::string prefix = ".beach_kzm.jpg.kzmresize-unfinished-";
                EXPECT_TRUE(names[0].size() == prefix.size() + 8 && names[0].starts_with(prefix) &&
                            names[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", prefix.size()) ==
                                std::string::npos)
                    << names[0];
                names.erase(names.begin());
            }
            EXPECT_EQ(names, (std::vector<std::string>{"beach.jpg", "beach_kzm.jpg"}));
            if (c.after == TAfter::Stopped) {
                // The photograph in progress was finished: its whole copy took the name.
                const std::vector<uint8_t> bytes = ReadFileBytes(copy);
                ASSERT_GT(bytes.size(), 2u);
                EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
                EXPECT_EQ(bytes.back(), 0xD9);
                TJPEGImage written;
                written.ReadFromFile(copy);
                EXPECT_EQ(written.PixelHeight(), 400);
            } else {
                EXPECT_EQ(ReadFileBytes(copy), oldCopy);
            }
            EXPECT_TRUE(original.Untouched());
        }
    }
}

}  // namespace
}  // namespace kzm::test
