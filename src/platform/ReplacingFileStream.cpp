#include "platform/ReplacingFileStream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"

namespace kzm {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kNameAttempts = 100;

// A hidden name beside the final one that tells what it is, should a kill leave it behind:
// ".beach_kzm.jpg.kzmresize-unfinished-k3x9q2mz". Long final names are cut so that it fits.
std::string TemporaryNameFor(const std::string& finalName) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness a name need only differ from the ones tried before; the
        // exclusive creation refuses any that exists.
        random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
    }
    std::string suffix = ".kzmresize-unfinished-";
    for (int i = 0; i < 8; ++i, random /= 36) suffix += kLetters[random % 36];
    const size_t room = NAME_MAX - 1 - suffix.size();
    return "." + finalName.substr(0, room) + suffix;
}

}  // namespace

TReplacingFileStream::TReplacingFileStream(const std::string& path, unsigned permissions)
    : path_(path), name_(ExtractFileName(path)) {
    const std::string folderPath = ExtractFilePath(path);
    if (name_.empty()) throw EFCreateError(path_);
    // Everything below happens relative to this one folder, whatever its path comes to mean later.
    folder_.Reset(::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    // A folder without any write permission bit is read-only for everyone, as a file without one
    // is: root, who could write there anyway, is refused too.
    if (!folder_.Valid() || ::fstat(folder_.Get(), &info) != 0 || (info.st_mode & kAnyWriteBit) == 0)
        throw EFCreateError(path_);

    if (::fstatat(folder_.Get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a plain file that its user may write is replaced. A link is never followed nor
        // replaced: it may point at the photograph itself, at a device or at another folder.
        const bool replaceable = S_ISREG(info.st_mode) && (info.st_mode & kAnyWriteBit) != 0 &&
                                 ::faccessat(folder_.Get(), name_.c_str(), W_OK, AT_EACCESS) == 0;
        if (!replaceable) throw EFCreateError(path_);
    } else if (errno != ENOENT) {
        throw EFCreateError(path_);
    }

    const mode_t mode = static_cast<mode_t>(permissions) & 0666;
    file_.Reset(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    // EOPNOTSUPP: a file system without unnamed files; EISDIR or EINVAL: a kernel without them.
    if (!file_.Valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < kNameAttempts && !file_.Valid(); ++attempt) {
            std::string name = TemporaryNameFor(name_);
            file_.Reset(
                ::openat(folder_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_.Valid()) {
                temporaryName_ = std::move(name);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (!file_.Valid()) throw EFCreateError(path_);
}

TReplacingFileStream::~TReplacingFileStream() { Discard(); }

size_t TReplacingFileStream::Read(void*, size_t) { return 0; }

void TReplacingFileStream::WriteBuffer(const void* buffer, size_t count) {
    if (!file_.Valid() || !WriteAll(file_.Get(), buffer, count)) throw EFWriteError(path_);
}

uint64_t TReplacingFileStream::Size() const {
    struct stat info {};
    if (!file_.Valid() || ::fstat(file_.Get(), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

uint64_t TReplacingFileStream::Position() const {
    const off_t position = file_.Valid() ? ::lseek(file_.Get(), 0, SEEK_CUR) : -1;
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void TReplacingFileStream::SetPosition(uint64_t position) {
    if (file_.Valid()) ::lseek(file_.Get(), static_cast<off_t>(position), SEEK_SET);
}

bool TReplacingFileStream::IsOurs(const std::string& name) const {
    // Someone who may write in the folder could have put another file under the hidden name.
    struct stat atName {}, ours {};
    return file_.Valid() && ::fstat(file_.Get(), &ours) == 0 &&
           ::fstatat(folder_.Get(), name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && atName.st_dev == ours.st_dev &&
           atName.st_ino == ours.st_ino;
}

bool TReplacingFileStream::LinkUnder(std::string& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file_.Get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TemporaryNameFor(name_);
        if (::linkat(AT_FDCWD, self, folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        // Without /proc an unnamed file can still be linked by its descriptor, by root only.
        if (errno == ENOENT && ::linkat(file_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

void TReplacingFileStream::Commit() {
    int flushed;
    do {
        flushed = ::fsync(file_.Get());
    } while (flushed != 0 && errno == EINTR);
    if (flushed != 0) {
        Discard();
        throw EFWriteError(path_);
    }
    // The data is on the disk before any name points at it, so a power cut after the rename
    // cannot leave the name on a file that is empty or cut short.
    if (temporaryName_.empty()) {
        std::string name;
        if (!LinkUnder(name)) {
            Discard();
            throw EFCreateError(path_);
        }
        temporaryName_ = std::move(name);
    }
    if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0) {
        Discard();
        throw EFCreateError(path_);
    }
    temporaryName_.clear();
    // The data was flushed; whatever close could still report concerns nothing that was not written.
    file_.Close();
    folder_.Reset();
}

void TReplacingFileStream::Discard() noexcept {
    if (!temporaryName_.empty() && IsOurs(temporaryName_)) ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
    file_.Reset();
    folder_.Reset();
}

}  // namespace kzm
