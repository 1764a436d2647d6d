/*
 * Queues the report lines of a batch and prints them in the order they came, after one flush has
 * covered the folders of all their copies. Add notes a written copy's folder and any copy it
 * replaced, then lets Print decide whether to wait; Print flushes, turns the lines of unflushed
 * folders into failures and empties the queue.
 */
#include "batch/BatchReport.h"

#include <sys/stat.h>

#include "platform/FileSystem.h"

namespace kzm {
namespace {

constexpr auto kLongestWait = std::chrono::milliseconds(200);

// The same for every spelling of one folder: its device and inode, while it can be looked up.
std::string FolderKey(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return "path:" + folder;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Reads a FolderKey back: "2049:131" gives device 2049 and inode 131. A "path:" key gives a
// default identity; its prefix is tested first because it holds a colon too, and stoull would
// throw on "path".
TFileIdentity IdentityOfKey(const std::string& key) {
    TFileIdentity identity;
    const size_t colon = key.find(':');
    if (key.rfind("path:", 0) == 0 || colon == std::string::npos) return identity;
    identity.device = std::stoull(key.substr(0, colon));
    identity.inode = std::stoull(key.substr(colon + 1));
    return identity;
}

}  // namespace

TBatchReport::TBatchReport(std::FILE* out, std::function<void()> beforePrint)
    : out_(out), beforePrint_(std::move(beforePrint)) {}

TBatchReport::~TBatchReport() { Print(true); }

void TBatchReport::Add(const std::string& photograph, const TJobReport& report) {
    TLine line{photograph, report, std::string()};
    if (report.written) {
        line.copyFolder = FolderKey(ExtractFilePath(report.copy));
        // A first copy gets an empty entry here, so an empty name means nothing was replaced.
        std::string& earlier = madeFrom_[line.copyFolder + "/" + ExtractFileName(report.copy)];
        if (!earlier.empty()) line.report.line += " (replaces the copy of " + earlier + ")";
        earlier = ExtractFileName(photograph);
    }
    // Only the oldest waiting line sets the clock, so a steady stream of new lines cannot keep
    // putting off the printing.
    if (waiting_.empty()) waitingSince_ = std::chrono::steady_clock::now();
    waiting_.push_back(std::move(line));
    Print();
}

void TBatchReport::Print(bool now) {
    if (waiting_.empty()) return;
    if (!now && flushes_.Waiting() && std::chrono::steady_clock::now() - waitingSince_ < kLongestWait) return;
    const std::set<TFileIdentity> unflushed = flushes_.Flush();
    if (beforePrint_) beforePrint_();
    for (TLine& line : waiting_) {
        if (!line.copyFolder.empty() && unflushed.count(IdentityOfKey(line.copyFolder)) != 0) {
            line.report.line = line.photograph + ": failed: Cannot write file " + line.report.copy;
            line.report.failed = true;
        }
        std::fprintf(out_, "%s\n", line.report.line.c_str());
        failed_ = failed_ || line.report.failed;
    }
    std::fflush(out_);
    waiting_.clear();
}

}  // namespace kzm
