#pragma once
// Runs the jobs of a batch on several threads and hands their reports back in input order.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kzm {

// What one job reports: its line of text, whether it failed and what it wrote.
struct TJobReport {
    std::string line;
    bool failed = false;
    bool written = false;  // the job wrote its copy
    std::string copy;      // the copy written, when it was
};

struct TBatchCallbacks {
    // Runs job i on worker w (0 to threads - 1; each worker runs on one thread, one job at a time).
    // Must not throw.
    std::function<TJobReport(size_t job, size_t worker)> run;
    // Called on the calling thread for job 0, 1, 2, ... in that order, each as soon as it and every
    // job before it are done.
    std::function<void(size_t, const TJobReport&)> deliver;
    // Called on the calling thread with the number of finished jobs (in any order) whenever it
    // grows, and a few times a second while jobs run, so a progress display can redraw.
    std::function<void(size_t)> progress;
    // Asked before each job starts, from any thread: true ends the batch without starting another
    // job. Jobs already running finish and are delivered (may be empty: never stop).
    std::function<bool()> stopped;
};

// Runs every chain (see PlanChains) on up to `threads` threads; the jobs of one chain run one after
// another in their order. With one thread everything runs on the calling thread, as a plain loop.
// When the batch is stopped, the jobs that ran are still delivered in input order, with gaps where
// jobs never started.
void RunBatch(const std::vector<std::vector<size_t>>& chains, size_t jobCount, unsigned threads,
              const TBatchCallbacks& callbacks);

}  // namespace kzm
