#include "batch/ParallelBatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace kzm {

void RunBatch(const std::vector<std::vector<size_t>>& chains, size_t jobCount, unsigned threads,
              const TBatchCallbacks& callbacks) {
    const auto stopped = [&] { return callbacks.stopped && callbacks.stopped(); };
    threads = static_cast<unsigned>(std::min<size_t>(std::max(1u, threads), chains.size()));
    if (threads <= 1) {
        // Chains are ordered by their first job and a single worker runs them whole, so running
        // every job in input order gives the same result with no bookkeeping.
        for (size_t job = 0; job < jobCount && !stopped(); ++job) {
            const TJobReport report = callbacks.run(job, 0);
            if (callbacks.progress) callbacks.progress(job + 1);
            callbacks.deliver(job, report);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<TJobReport>> reports(jobCount);
    size_t nextChain = 0;
    size_t finished = 0;
    unsigned workersDone = 0;

    auto worker = [&](size_t self) {
        for (;;) {
            size_t chain;
            {
                std::lock_guard lock(mutex);
                if (nextChain == chains.size() || stopped()) {
                    ++workersDone;
                    changed.notify_one();
                    return;
                }
                chain = nextChain++;
            }
            for (const size_t job : chains[chain]) {
                if (stopped()) break;
                TJobReport report = callbacks.run(job, self);
                std::lock_guard lock(mutex);
                reports[job] = std::move(report);
                ++finished;
                changed.notify_one();
            }
        }
    };
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker, size_t{i});

    // Deliver in input order from this thread; the lock is never held while a callback runs.
    size_t delivered = 0;
    size_t shownFinished = 0;
    std::unique_lock lock(mutex);
    while (delivered < jobCount) {
        changed.wait_for(lock, std::chrono::milliseconds(250), [&] {
            return reports[delivered].has_value() || finished != shownFinished || workersDone == threads;
        });
        const size_t finishedNow = finished;
        std::vector<std::pair<size_t, TJobReport>> ready;
        // Once every worker is done no report is still to come: a job without one never started.
        const bool allDone = workersDone == threads;
        for (; delivered < jobCount && (reports[delivered] || allDone); ++delivered) {
            if (!reports[delivered]) continue;
            ready.emplace_back(delivered, std::move(*reports[delivered]));
            reports[delivered].reset();
        }
        lock.unlock();
        if (callbacks.progress) callbacks.progress(finishedNow);
        shownFinished = finishedNow;
        for (const auto& [job, report] : ready) callbacks.deliver(job, report);
        lock.lock();
    }
    lock.unlock();
    pool.clear();  // joins
}

}  // namespace kzm
