#include "robustness/OriginalWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/TestSupport.h"

namespace kzm::test {
namespace {

int64_t ModifiedNs(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// The attributes a job could change: permission bits and owner.
std::string Attributes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "gone";
    return std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
}

std::string Identity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "gone";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

TOriginalWatch::TOriginalWatch(const std::string& path)
    : path_(path),
      bytes_(ReadFileBytes(path)),
      modifiedNs_(ModifiedNs(path)),
      attributes_(Attributes(path)),
      identity_(Identity(path)) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) throw std::runtime_error("inotify_init1 failed");
    // IN_CLOSE_WRITE is reported for every descriptor that was opened for writing, even when
    // nothing was written through it.
    if (::inotify_add_watch(inotify_, path.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                                        IN_MOVE_SELF) < 0) {
        ::close(inotify_);
        throw std::runtime_error("inotify_add_watch failed on " + path);
    }
}

TOriginalWatch::~TOriginalWatch() { ::close(inotify_); }

::testing::AssertionResult TOriginalWatch::Untouched() const {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    for (ssize_t at = 0; got > 0 && at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Replacing another name of the same file (a hard link at the copy's name) changes only
        // its link count, which is reported as an attribute change too.
        if (event->mask == IN_ATTRIB && Attributes(path_) == attributes_) continue;
        // Replacing it moves that other name away first; the photograph's own name still holds it.
        if (event->mask == IN_MOVE_SELF && Identity(path_) == identity_) continue;
        return ::testing::AssertionFailure() << path_ << " was opened for writing, changed or moved (inotify mask 0x"
                                             << std::hex << event->mask << ")";
    }
    if (ModifiedNs(path_) != modifiedNs_) return ::testing::AssertionFailure() << path_ << ": modification time changed";
    if (ReadFileBytes(path_) != bytes_) return ::testing::AssertionFailure() << path_ << ": bytes changed";
    return ::testing::AssertionSuccess();
}

}  // namespace kzm::test
