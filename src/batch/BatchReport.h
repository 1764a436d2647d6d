#pragma once
// The batch tool's report: one line per photograph, in input order, each "written" line printed
// only once the copy is safe from a power cut, and naming the photograph whose copy it replaced
// when an earlier photograph of the same run wrote the same copy.
//
// Copies are written at a rate of hundreds a second, and flushing their folder for each would
// cost as much again as writing a small photograph's copy. So lines wait (at most a fifth of a
// second, or until the next photograph is done, whichever comes later) and each folder is flushed
// once for all the copies made in it meanwhile (FolderFlushes.h); only then are the lines printed.
// A copy whose folder cannot be flushed is reported failed.
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/ParallelBatch.h"
#include "platform/FolderFlushes.h"

namespace kzm {

class TBatchReport {
public:
    // out: where the lines go. beforePrint: runs before lines are printed (a progress bar clears
    // itself).
    TBatchReport(std::FILE* out, std::function<void()> beforePrint);
    // Prints what still waits.
    ~TBatchReport();

    // Takes the report of the photograph `photograph`, in input order.
    void Add(const std::string& photograph, const TJobReport& report);
    // Prints the lines that have waited long enough; all of them with `now`.
    void Print(bool now = false);
    // True when some photograph failed, its copy's folder flush included.
    bool Failed() const { return failed_; }

private:
    struct TLine {
        std::string photograph;
        TJobReport report;
        std::string copyFolder;  // where a copy was written: the key of its folder
    };

    std::FILE* out_;
    std::function<void()> beforePrint_;
    TFolderFlushes flushes_;
    std::vector<TLine> waiting_;
    std::chrono::steady_clock::time_point waitingSince_;
    // For each copy written in this run (its folder's key and its name), the file name of the
    // photograph it was made from.
    std::map<std::string, std::string> madeFrom_;
    bool failed_ = false;
};

}  // namespace kzm
