/*
 * Tests how a batch is planned, run on several threads and reported. The plan tests compare job
 * indices worked out from path names, the RunBatch tests replace real work with sleeping callbacks
 * so that the timing provokes disorder, and the tool tests run the built program through a shell
 * and look at its output, exit status and files. Together they hold one promise: more jobs at once
 * may change the speed, but not the report or the copies.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/CopyName.h"
#include "processing/BatchPlan.h"
#include "batch/ParallelBatch.h"
#include "batch/ProgressBar.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

namespace fs = std::filesystem;
using Chains = std::vector<std::vector<size_t>>;

// Joins standard error to the output, so a caller sees messages, report lines and any progress bar
// in one string.
std::string Batch(const std::string& arguments, int* status) {
    return test::RunShellOutput(std::string(KZM_BATCH_TOOL) + " " + arguments + " 2>&1", status);
}

// Every file of the folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const fs::path& folder) {
    // Keyed by bare file name, so that runs in different temporary folders compare equal; the
    // map's sorting makes the directory's own order irrelevant.
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename()] = test::ReadFileBytes(entry.path());
    return files;
}

TEST(BatchPlan, JobsThatShareAFileFormOneChainInInputOrder) {
    test::TempDir dir;
    test::WriteTestJpeg(dir.File("a.jpg"), 20, 20);
    fs::create_directory(dir.Path() / "sub");
    // Two spellings of one folder: sub/p.jpg and alias/p.jpeg both write p_kzm.jpg in sub, which
    // comparing the path texts alone would not show.
    fs::create_directory_symlink(dir.Path() / "sub", dir.Path() / "alias");
    const std::string a = dir.File("a.jpg"), b = dir.File("b.jpg");
    const std::string sub = dir.File("sub/"), alias = dir.File("alias/");
    // Each chain lists job indices in input order, and the chains stand in the order of their
    // first jobs. In the last case jobs 0 and 4 write p_kzm.jpg and job 2 reads it, giving {0, 2,
    // 4}; jobs 1 and 3 both write q_kzm.jpg, giving {1, 3}.
    const struct {
        const char* what;
        std::vector<std::string> paths;
        Chains chains;
    } cases[] = {
        {"independent photographs", {a, b, dir.File("c.jpg")}, {{0}, {1}, {2}}},
        {"one output name", {dir.File("beach.jpg"), b, dir.File("beach.jpeg")}, {{0, 2}, {1}}},
        {"a copy listed after its photograph", {dir.File("x.jpg"), b, dir.File("x_kzm.jpg")}, {{0, 2}, {1}}},
        {"a copy listed before its photograph", {dir.File("x_kzm.jpg"), dir.File("x.jpg")}, {{0, 1}}},
        {"the same photograph twice", {a, b, a}, {{0, 2}, {1}}},
        {"one folder by two names", {sub + "p.jpg", alias + "p.jpeg"}, {{0, 1}}},
        {"a path without a file name", {dir.File(""), dir.File("")}, {{0}, {1}}},
        {"chains joined through a third job", {dir.File("p.jpg"), dir.File("q.jpg"), dir.File("p_kzm.jpg"),
                                               dir.File("q.x.jpg"), dir.File("p.jpeg")},
         {{0, 2, 4}, {1, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlanChains(c.paths), c.chains) << c.what;
    // The name is cut at its first '.', not its last, so party.old.jpg and party.new.jpg share
    // party_kzm.jpg.
    EXPECT_EQ(OutputPathFor("/p/party.old.jpg"), "/p/party_kzm.jpg");
    // A path that ends in a slash names no file, so it has no output path either.
    EXPECT_EQ(OutputPathFor("/p/"), "");
}

// Where copies are saved one after another in list order, only reading a copy an earlier job
// writes needs to wait: for the last such job.
TEST(BatchPlan, AJobThatReadsAnEarlierJobsCopyAwaitsThatCopy) {
    test::TempDir dir;
    test::WriteTestJpeg(dir.File("x.jpg"), 20, 20);
    test::WriteTestJpeg(dir.File("x_kzm.jpg"), 20, 20);  // left by an earlier Resize
    fs::create_directory(dir.Path() / "sub");
    fs::create_directory_symlink(dir.Path() / "sub", dir.Path() / "alias");
    const std::string x = dir.File("x.jpg"), copy = dir.File("x_kzm.jpg"), b = dir.File("b.jpg");
    using Awaited = std::vector<std::optional<size_t>>;
    const auto none = std::nullopt;
    // One entry per job: the index of the job whose copy it must wait for, or none. With {x.jpg,
    // x.jpeg, b.jpg, x_kzm.jpg}, jobs 0 and 1 both write x_kzm.jpg and job 3 reads it, so job 3
    // awaits 1; as saving goes in list order, job 0's copy has been saved by then too.
    const struct {
        const char* what;
        std::vector<std::string> paths;
        Awaited awaited;
    } cases[] = {
        {"independent photographs", {x, b}, {none, none}},
        {"the same photograph many times", {x, x, x}, {none, none, none}},
        {"one output name, saved in order anyway", {dir.File("beach.jpg"), dir.File("beach.jpeg")}, {none, none}},
        {"a copy listed after its photograph", {x, b, copy}, {none, none, 0}},
        {"a copy listed before its photograph", {copy, x}, {none, none}},
        {"the last of two writers of the copy", {x, dir.File("x.jpeg"), b, copy}, {none, none, none, 1}},
        {"a copy not yet made, by another folder name", {dir.File("sub/p.jpg"), dir.File("alias/p_kzm.jpg")}, {none, 0}},
        {"a copy of a copy", {x, copy, dir.File("x_kzm_kzm.jpg")}, {none, 0, 1}},
        {"paths without a file name", {dir.File(""), dir.File("")}, {none, none}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlanCopiesToAwait(c.paths), c.awaited) << c.what;
}

TEST(ParallelBatch, DeliversInInputOrderWhateverOrderJobsFinish) {
    // Early jobs are the slow ones, so later ones finish first.
    const size_t count = 12;
    // One chain per job leaves the jobs free to run in any order, so the order seen at delivery is
    // RunBatch's own doing.
    Chains chains;
    for (size_t i = 0; i < count; ++i) chains.push_back({i});
    std::atomic<int> running{0}, mostAtOnce{0};
    // Plain variables, unlike the atomics above: the test counts on RunBatch making no two deliver
    // calls, and no two progress calls, at the same time.
    std::vector<size_t> delivered;
    size_t lastProgress = 0;
    TBatchCallbacks callbacks;
    callbacks.run = [&](size_t job, size_t) {
        const int now = ++running;
        // Raises mostAtOnce to now unless it is already as high. A failed exchange reloads seen
        // with the current value, so a larger count stored by another thread ends the loop instead
        // of being overwritten.
        for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
        }
        // While jobs 0 to 2 sleep for 60 ms, the fourth worker can finish several 5 ms jobs; their
        // reports have to be held until job 0 has been delivered.
        std::this_thread::sleep_for(std::chrono::milliseconds(job < 3 ? 60 : 5));
        --running;
        // Job 7 reports a failure, which must be delivered in its turn like the others and must
        // not stop the jobs after it.
        return TJobReport{"job " + std::to_string(job), job == 7, false, {}};
    };
    callbacks.deliver = [&](size_t job, const TJobReport& report) {
        EXPECT_EQ(report.line, "job " + std::to_string(job));
        EXPECT_EQ(report.failed, job == 7);
        delivered.push_back(job);
    };
    // The count may repeat but must not go back, and it has to end at the full number of jobs.
    callbacks.progress = [&](size_t done) {
        EXPECT_GE(done, lastProgress);
        lastProgress = done;
    };
    RunBatch(chains, count, 4, callbacks);
    std::vector<size_t> expected(count);
    for (size_t i = 0; i < count; ++i) expected[i] = i;
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(lastProgress, count);
    // More than one shows that jobs really overlapped, without which the order check would prove
    // little; four is the number of workers asked for.
    EXPECT_GT(mostAtOnce.load(), 1);
    EXPECT_LE(mostAtOnce.load(), 4);
}

TEST(ParallelBatch, JobsOfOneChainNeverOverlapAndKeepTheirOrder) {
    // Three workers for two chains: the spare one would be free to start job 2 during job 0 if the
    // chain did not hold it back.
    const Chains chains = {{0, 2, 4}, {1, 3}};
    std::atomic<int> inChainA{0};
    std::vector<size_t> orderA;
    std::mutex mutex;
    TBatchCallbacks callbacks;
    callbacks.run = [&](size_t job, size_t) {
        if (job % 2 == 0) {
            // The counter is 1 after the increment exactly when no other job of this chain is
            // running.
            EXPECT_EQ(++inChainA, 1);
            {
                // run is called on worker threads, so the list is guarded even though jobs of one
                // chain should not meet here.
                std::lock_guard lock(mutex);
                orderA.push_back(job);
            }
            // The first job is the slow one, so a job 2 that did not wait would overlap it and
            // fail the check above.
            std::this_thread::sleep_for(std::chrono::milliseconds(job == 0 ? 40 : 2));
            --inChainA;
        }
        return TJobReport{std::to_string(job), false, false, {}};
    };
    // Delivery is of no interest here, and progress is left unset, so RunBatch has to work without
    // one being given.
    callbacks.deliver = [](size_t, const TJobReport&) {};
    RunBatch(chains, 5, 3, callbacks);
    EXPECT_EQ(orderA, (std::vector<size_t>{0, 2, 4}));
}

// The tool with -j 1 and with several jobs at once: the same report, line for line in input
// order, and the same files, byte for byte. The photographs that share an output name or read
// another's copy are placed so that running them unordered would give a different result: the
// earlier of each pair is the larger, slower one.
TEST(ParallelBatchTool, ManyJobsGiveExactlyTheOneJobResult) {
    // Both maps are keyed by the job count as text, with "1" as the reference for the others.
    std::map<std::string, std::map<std::string, std::vector<uint8_t>>> results;
    std::map<std::string, std::string> reports;
    for (const std::string jobs : {"1", "2", "4"}) {
        // A new folder for every job count, so that no run finds copies left by the one before.
        test::TempDir dir;
        test::WriteTestJpeg(dir.File("beach.jpg"), 2400, 1800);
        test::WriteTestJpeg(dir.File("beach.jpeg"), 500, 450);
        test::WriteTestJpeg(dir.File("party.old.jpg"), 1600, 1200);
        test::WriteTestJpeg(dir.File("party.new.jpg"), 450, 700);
        test::WriteTestJpeg(dir.File("tall.jpg"), 1200, 2000);
        test::WriteTestJpeg(dir.File("short.jpg"), 900, 400);
        // Three bytes that hold no photograph: the run must still end with status 0.
        test::WriteFileBytes(dir.File("broken.jpg"), {0xFF, 0xD8, 0x00});
        // From 300 by 500 for p0 to 785 by 655 for p5, all taller than 400 pixels, so each of them
        // gets a copy.
        for (int i = 0; i < 6; ++i) test::WriteTestJpeg(dir.File("p" + std::to_string(i) + ".jpg"), 300 + 97 * i, 500 + 31 * i);
        std::string arguments = "-j " + jobs;
        // tall_kzm.jpg does not exist yet when the tool starts: the job for tall.jpg just before
        // it makes the file. missing.jpg is never made.
        for (const char* name : {"beach.jpg", "p0.jpg", "tall.jpg", "tall_kzm.jpg", "beach.jpeg", "party.old.jpg",
                                 "broken.jpg", "p1.jpg", "party.new.jpg", "short.jpg", "missing.jpg", "p2.jpg",
                                 "p3.jpg", "p4.jpg", "p5.jpg"})
            arguments += " " + test::Quoted(dir.File(name));
        int status = -1;
        // Standard error is not joined in here, so the reports compared are standard output alone.
        const std::string out = test::RunShellOutput(std::string(KZM_BATCH_TOOL) + " " + arguments, &status);
        EXPECT_EQ(status, 0) << out;
        // Report lines name the folder; take it out so the runs can be compared.
        std::string report = out;
        const std::string folder = dir.Path().string() + "/";
        // Repeated until none is left, since a "written" line holds the folder twice, before the
        // photograph and before its copy.
        for (size_t at; (at = report.find(folder)) != std::string::npos;) report.erase(at, folder.size());
        reports[jobs] = report;
        results[jobs] = Contents(dir.Path());
    }
    // This message needs the copy to have been read after tall.jpg was saved; read too early, it
    // would have been reported as unreadable.
    EXPECT_NE(reports["1"].find("tall_kzm.jpg: passed over (not taller than 400 pixels)"), std::string::npos)
        << reports["1"];
    EXPECT_NE(reports["1"].find("party.new.jpg: written party_kzm.jpg"), std::string::npos) << reports["1"];
    for (const std::string jobs : {"2", "4"}) {
        EXPECT_EQ(reports[jobs], reports["1"]) << "-j " << jobs;
        // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes of the files.
        EXPECT_TRUE(results[jobs] == results["1"]) << "-j " << jobs << " wrote different files";
    }
    // The later line's write wins: beach_kzm.jpg is the copy of beach.jpeg, as resizing that
    // photograph alone makes it.
    test::TempDir alone;
    test::WriteTestJpeg(alone.File("beach.jpeg"), 500, 450);
    int status = -1;
    Batch("-j 1 " + test::Quoted(alone.File("beach.jpeg")), &status);
    EXPECT_EQ(results["4"]["beach_kzm.jpg"], test::ReadFileBytes(alone.File("beach_kzm.jpg")));
}

TEST(ParallelBatchTool, JobCountOptions) {
    test::TempDir dir;
    test::WriteTestJpeg(dir.File("tall.jpg"), 300, 600);
    const std::string photo = test::Quoted(dir.File("tall.jpg"));
    // Status 2 is a usage error: zero, negative, non-numeric or missing counts, and digits with
    // letters after them. After "--", -j2 is a file name; no such photograph exists, so it is
    // passed over and the status is 0.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"-j 3 " + photo, 0},   {"-j3 " + photo, 0},    {"--jobs 2 " + photo, 0}, {"--jobs=2 " + photo, 0},
        {"-j 64 " + photo, 0},  {"-j 0 " + photo, 2},   {"-j -1 " + photo, 2},    {"-j two " + photo, 2},
        {"-j2x " + photo, 2},   {photo + " -j", 2},     {"-- -j2", 0},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Batch(c.arguments, &status);
        EXPECT_EQ(status, c.status) << c.arguments << "\n" << out;
    }
}

TEST(ProgressBar, ShowsCountRateAndTimeLeft) {
    // The arguments are photographs done, total, seconds elapsed and terminal width. With nothing
    // done there is no rate to work out, so rate and time left are omitted.
    EXPECT_EQ(TProgressBar::Format(0, 20, 0, 80), "[----------------------------------------] 0/20");
    // 5 of 20 fills 10 of the 40 cells; 5 photographs in 2 seconds is 2.5 a second, and the 15
    // still to do take 15 / 2.5 = 6 seconds.
    EXPECT_EQ(TProgressBar::Format(5, 20, 2.0, 80),
              "[##########------------------------------] 5/20  2.5 photos/s  0:06 left");
    // A narrow terminal drops the bar and keeps the figures.
    EXPECT_EQ(TProgressBar::Format(20, 20, 4.0, 30), " 20/20  5.0 photos/s  0:00 left");
}

// On a terminal the bar is drawn on standard error and cleared before every report line; in a
// pipe there is no bar, only the plain lines.
TEST(ProgressBar, DrawnOnlyOnATerminal) {
    test::TempDir dir;
    std::string photos;
    for (int i = 0; i < 3; ++i) {
        test::WriteTestJpeg(dir.File("p" + std::to_string(i) + ".jpg"), 300, 600);
        photos += " " + test::Quoted(dir.File("p" + std::to_string(i) + ".jpg"));
    }
    int status = -1;
    const std::string piped = Batch("-j 2" + photos, &status);
    EXPECT_EQ(status, 0);
    // Redrawing the bar needs a carriage return, so its absence shows that nothing was drawn into
    // the pipe.
    EXPECT_EQ(piped.find('\r'), std::string::npos) << piped;
    EXPECT_EQ(piped.find("3/3"), std::string::npos) << piped;

    // A trial run of a command that succeeds: with -e, script passes on the command's status, so
    // anything but 0 means no terminal could be made.
    if (test::RunShell("script -qec true /dev/null > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) cannot make a terminal here";
    // script gives the tool a terminal and repeats what it shows on standard output, where it is
    // captured; the transcript itself goes to /dev/null.
    const std::string onTerminal = test::RunShellOutput(
        "TERM=xterm script -qec \"" + std::string(KZM_BATCH_TOOL) + " -j 2" + photos + "\" /dev/null", &status);
    EXPECT_EQ(status, 0) << onTerminal;
    EXPECT_NE(onTerminal.find("] 3/3"), std::string::npos) << onTerminal;
    // The carriage return and erase-to-end-of-line must come directly before the report line, or
    // remains of the bar would stay beside it.
    EXPECT_NE(onTerminal.find("\r\033[K" + dir.File("p0.jpg") + ": written"), std::string::npos) << onTerminal;
}

}  // namespace
}  // namespace kzm
