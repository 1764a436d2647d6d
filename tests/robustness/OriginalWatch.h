#pragma once
// Watches a photograph while a job runs over it: the job must never open it for writing, change
// its bytes, its modification time or its attributes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kzm::test {

class TOriginalWatch {
public:
    // Records the file's bytes and times and starts an inotify watch on it.
    explicit TOriginalWatch(const std::string& path);
    ~TOriginalWatch();
    TOriginalWatch(const TOriginalWatch&) = delete;
    TOriginalWatch& operator=(const TOriginalWatch&) = delete;

    // Success when nobody opened the file for writing, wrote to it or changed its attributes
    // since construction, its bytes and modification time are as they were, and its path still
    // leads to it (only another name of it may have been moved or removed).
    ::testing::AssertionResult Untouched() const;

private:
    std::string path_;
    std::vector<uint8_t> bytes_;
    int64_t modifiedNs_ = 0;
    std::string attributes_;
    std::string identity_;  // device and inode the path leads to
    int inotify_ = -1;
};

}  // namespace kzm::test
