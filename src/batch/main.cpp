// kzmresize-batch: the resize job from the shell, for scripts and for checking the window's work.
// Photographs are resized on several threads at once (-j); the outputs and the report are exactly
// those of one photograph after another.
#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/BatchReport.h"
#include "batch/ParallelBatch.h"
#include "batch/ProgressBar.h"
#include "platform/FileSystem.h"
#include "platform/PhotographFolder.h"
#include "platform/PhotographFormat.h"
#include "platform/Processors.h"
#include "platform/ProgramVersion.h"
#include "processing/BatchPlan.h"
#include "processing/ResizeJob.h"

namespace {

void PrintUsage(std::FILE* out) {
    const std::string height = std::to_string(kzm::kTargetHeight);
    std::fprintf(out,
                 "Usage: kzmresize-batch [-j N] PHOTO|FOLDER...\n"
                 "Writes a copy of each photograph taller than %s pixels, exactly %s pixels high,\n"
                 "beside it as the JPEG file NAME_kzm.jpg (NAME: the file name up to its first '.').\n"
                 "A PHOTO is read as what its first bytes say it is, whatever its name.\n"
                 "A FOLDER stands for its photographs (%s,\n"
                 "any case; not those in its subfolders, nor copies named *_kzm.jpg), in name order\n"
                 "with numbers by value (IMG_2 before IMG_10).\n"
                 "Prints one line per photograph, in the order given: written, or passed over and\n"
                 "why. Exit status: 0 when nothing failed, 1 when a photograph could not be\n"
                 "written, 2 for a usage error.\n"
                 "On SIGINT (Ctrl-C) or SIGTERM the photographs in progress are finished, no\n"
                 "other is started, and the exit status is 130 or 143.\n"
                 "\n"
                 "  -j N, --jobs N   resize N photographs at a time (default: the number of\n"
                 "                   processors); the copies are the same for every N\n"
                 "  -h, --help       show this text\n"
                 "      --version    show the version\n"
                 "\n"
                 "When standard error is a terminal, a progress bar is shown there.\n",
                 height.c_str(), height.c_str(), kzm::PhotographExtensionList().c_str());
}

// A job count: a whole number from 1 up.
std::optional<unsigned> ParseJobs(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1) return std::nullopt;
    return static_cast<unsigned>(value);
}

kzm::TJobReport ResizeOne(const std::string& path, const kzm::TResizeSettings& settings) {
    kzm::TJobReport report;
    try {
        const kzm::TResizeResult result = kzm::ResizePhotograph(path, kzm::kTargetHeight, settings);
        if (result.outcome == kzm::TResizeOutcome::Written)
            report.line = path + ": written " + result.outputPath;
        else
            report.line = path + ": passed over (" + result.reasonText + ")";
        report.written = result.outcome == kzm::TResizeOutcome::Written;
        if (report.written) report.copy = result.outputPath;
    } catch (const std::exception& error) {
        report.line = path + ": failed: " + error.what();
        report.failed = true;
    } catch (...) {
        report.line = path + ": failed: unknown error";
        report.failed = true;
    }
    return report;
}

// The signal that asked the batch to stop (SIGINT from Ctrl-C, SIGTERM from a session's end), or 0.
// Set by the signal handler, read by every worker thread: a lock-free atomic serves both.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RequestStop(int signal) { stopSignal.store(signal); }

// The first SIGINT or SIGTERM lets the photographs in progress finish (each within a second, and
// each copy whole or not there at all) and starts no other; a second one ends the program at once.
void StopCleanlyOnSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int Usage(const char* problem, const std::string& detail) {
    std::fprintf(stderr, "kzmresize-batch: %s%s\n", problem, detail.c_str());
    PrintUsage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> photos;
    unsigned jobs = kzm::AvailableProcessors();
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            photos.push_back(arg);
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("kzmresize-batch %s\n", kzm::kProgramVersion);
            return 0;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> count;
        if (arg == "-j" || arg == "--jobs") {
            if (i + 1 >= argc) return Usage("missing number after ", arg);
            count = argv[++i];
        } else if (arg.rfind("--jobs=", 0) == 0) {
            count = arg.substr(7);
        } else if (arg.rfind("-j", 0) == 0) {
            count = arg.substr(2);
        } else {
            return Usage("unknown option ", arg);
        }
        const auto parsed = ParseJobs(*count);
        if (!parsed) return Usage("not a job count (a whole number from 1 up): ", *count);
        jobs = *parsed;
    }
    if (photos.empty()) {
        PrintUsage(stderr);
        return 2;
    }

    // Folders stand for their photographs, listed by the window's rule; relative paths are made
    // absolute once, before any job runs. A file is taken whatever its name, and reported.
    std::vector<std::string> named;
    named.swap(photos);
    for (const auto& path : named) {
        if (!kzm::DirectoryExists(path)) {
            photos.push_back(kzm::ExpandFileName(path));
            continue;
        }
        const auto listed = kzm::ListPhotographFolder(path);
        if (listed.empty()) std::fprintf(stderr, "kzmresize-batch: %s: no photographs in this folder\n", path.c_str());
        photos.insert(photos.end(), listed.begin(), listed.end());
    }
    if (photos.empty()) return 0;

    // Full colour whatever the terminal, and the processors that photographs running at once leave
    // over go to a decoder's own threads (libheif's tiles): one HEIC photograph alone decodes its
    // tiles on every processor, N at a time one each.
    const size_t atOnce = std::min<size_t>(jobs, photos.size());
    kzm::TDecodeSettings decoding;
    decoding.threads = static_cast<int>(std::max<size_t>(1, kzm::AvailableProcessors() / atOnce));
    // Writing a copy while its photograph is read saves fresh memory, which only a worker's first
    // copy needs: its later ones find the memory of the one before at hand, and encoding a whole
    // picture in one go then costs less.
    std::vector<char> madeACopy(std::max<size_t>(1, jobs), 0);

    std::unique_ptr<kzm::TProgressBar> bar;
    if (kzm::IsInteractiveTerminal(stderr)) bar = std::make_unique<kzm::TProgressBar>(stderr, photos.size());

    StopCleanlyOnSignals();
    size_t done = 0;
    kzm::TBatchReport report(stdout, [&] {
        if (bar) bar->Clear();
    });
    kzm::TBatchCallbacks callbacks;
    callbacks.run = [&](size_t job, size_t worker) {
        const kzm::TCopyWriting writing =
            madeACopy[worker] ? kzm::TCopyWriting::AfterReading : kzm::TCopyWriting::WhileReading;
        kzm::TJobReport jobReport = ResizeOne(photos[job], kzm::TResizeSettings{decoding, writing});
        if (jobReport.written) madeACopy[worker] = 1;
        return jobReport;
    };
    callbacks.deliver = [&](size_t job, const kzm::TJobReport& jobReport) {
        report.Add(photos[job], jobReport);
        ++done;
    };
    callbacks.progress = [&](size_t finished) {
        report.Print();
        if (bar) bar->Show(finished);
    };
    callbacks.stopped = [] { return stopSignal != 0; };
    kzm::RunBatch(kzm::PlanChains(photos), photos.size(), jobs, callbacks);
    report.Print(true);
    if (bar) bar->Clear();
    const bool failed = report.Failed();

    if (stopSignal != 0) {
        const int signal = stopSignal.load();
        std::fprintf(stderr, "kzmresize-batch: stopped by %s after %zu of %zu photographs; the other %zu were left alone\n",
                     signal == SIGINT ? "SIGINT" : "SIGTERM", done, photos.size(), photos.size() - done);
        return 128 + signal;
    }
    return failed ? 1 : 0;
}
