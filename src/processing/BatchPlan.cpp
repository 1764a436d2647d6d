/*
 * Finds which jobs of a batch touch a common file by comparing the keys of their input and output
 * paths. PlanChains merges such jobs as disjoint sets and reads the groups back in input order,
 * while PlanCopiesToAwait makes one forward pass that remembers the last writer of each key.
 */
#include "processing/BatchPlan.h"

#include <numeric>
#include <unordered_map>

#include "platform/CopyName.h"
#include "platform/FileState.h"
#include "platform/FileSystem.h"

namespace kzm {
namespace {

class DisjointSets {
public:
    explicit DisjointSets(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
    // Each entry passed on the way up is pointed at its grandparent, which shortens later lookups.
    // The root is the smallest index of its set, because Join keeps the smaller root.
    size_t Find(size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void Join(size_t a, size_t b) {
        a = Find(a);
        b = Find(b);
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);  // the earliest job names the set
    }

private:
    std::vector<size_t> parent_;
};

}  // namespace

std::vector<std::vector<size_t>> PlanChains(const std::vector<std::string>& paths) {
    DisjointSets sets(paths.size());
    std::unordered_map<std::string, size_t> firstToucher;
    auto touch = [&](const std::string& key, size_t job) {
        const auto [it, inserted] = firstToucher.emplace(key, job);
        if (!inserted) sets.Join(it->second, job);
    };
    for (size_t job = 0; job < paths.size(); ++job) {
        // A path without a file name opens nothing; it touches no file.
        if (ExtractFileName(paths[job]).empty()) continue;
        touch(FileKeyOf(paths[job]), job);
        touch(FileKeyOf(OutputPathFor(paths[job])), job);
    }
    std::vector<std::vector<size_t>> chains;
    std::unordered_map<size_t, size_t> chainOfSet;
    for (size_t job = 0; job < paths.size(); ++job) {
        // For beach.jpg, lake.jpg and beach.jpeg in one folder, jobs 0 and 2 share an output,
        // giving {0, 2} and {1}. A path without a file name was never joined, so it forms a chain
        // alone.
        const auto [it, inserted] = chainOfSet.emplace(sets.Find(job), chains.size());
        if (inserted) chains.emplace_back();
        chains[it->second].push_back(job);
    }
    return chains;
}

std::vector<std::optional<size_t>> PlanCopiesToAwait(const std::vector<std::string>& paths) {
    std::vector<std::optional<size_t>> awaited(paths.size());
    std::unordered_map<std::string, size_t> lastWriter;
    for (size_t job = 0; job < paths.size(); ++job) {
        if (ExtractFileName(paths[job]).empty()) continue;
        // The lookup comes before this job's own output is recorded, so a job can only await an
        // earlier one.
        if (const auto writer = lastWriter.find(FileKeyOf(paths[job])); writer != lastWriter.end())
            awaited[job] = writer->second;
        lastWriter[FileKeyOf(OutputPathFor(paths[job]))] = job;
    }
    return awaited;
}

}  // namespace kzm
