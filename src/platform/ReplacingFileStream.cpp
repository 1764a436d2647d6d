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

// renameat2's flags fail this way where the kernel or the file system does not know them.
bool NotSupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

std::string UnfinishedNameFor(const std::string& finalName) {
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
    size_t cut = NAME_MAX - 1 - suffix.size();
    if (cut >= finalName.size()) return "." + finalName + suffix;
    // Never inside a character: a UTF-8 continuation byte (10xxxxxx) is not where one begins.
    while (cut > 0 && (static_cast<unsigned char>(finalName[cut]) & 0xC0) == 0x80) --cut;
    return "." + finalName.substr(0, cut) + suffix;
}

TReplacingFileStream::TReplacingFileStream(const TFileDescriptor& folder, const std::string& name,
                                           const std::string& path, unsigned permissions,
                                           std::optional<TFileIdentity> keep)
    : path_(path), name_(name), keep_(keep) {
    if (name_.empty() || name_.find('/') != std::string::npos) throw EFCreateError(path_);
    folder_.Reset(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0));
    Start(permissions);
}

TReplacingFileStream::TReplacingFileStream(const std::string& path, unsigned permissions)
    : path_(path), name_(ExtractFileName(path)) {
    const std::string folderPath = ExtractFilePath(path);
    if (name_.empty()) throw EFCreateError(path_);
    // Everything below happens relative to this one folder, whatever its path comes to mean later.
    folder_.Reset(::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Start(permissions);
}

void TReplacingFileStream::Start(unsigned permissions) {
    struct stat info {};
    // A folder without any write permission bit is read-only for everyone, as a file without one
    // is: root, who could write there anyway, is refused too.
    if (!folder_.Valid() || ::fstat(folder_.Get(), &info) != 0 || (info.st_mode & kAnyWriteBit) == 0)
        throw EFCreateError(path_);

    // What holds the name is checked now, before the caller does any work for the new file, and
    // again when the new file takes the name.
    if (::fstatat(folder_.Get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!MayReplace(name_, info)) throw EFCreateError(path_);
    } else if (errno != ENOENT) {
        throw EFCreateError(path_);
    }

    const mode_t mode = static_cast<mode_t>(permissions) & 0666;
    file_.Reset(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    // EOPNOTSUPP: a file system without unnamed files; EISDIR or EINVAL: a kernel without them.
    if (!file_.Valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < kNameAttempts && !file_.Valid(); ++attempt) {
            std::string name = UnfinishedNameFor(name_);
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

bool TReplacingFileStream::MayReplace(const std::string& name, const struct stat& info) const {
    // Only a plain file that its user may write is replaced. A link is never followed nor
    // replaced: it may point at the photograph itself, at a device or at another folder. Nor is
    // the photograph itself under another name of it (a hard link, or the file a link to the
    // copy's name led to): replacing that name could take away the only picture.
    if (!S_ISREG(info.st_mode) || (info.st_mode & kAnyWriteBit) == 0) return false;
    if (keep_ && *keep_ == IdentityOf(info)) return false;
    return ::faccessat(folder_.Get(), name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool TReplacingFileStream::IsOurs(const std::string& name) const {
    // Someone who may write in the folder could have put another file under the hidden name.
    struct stat atName {}, ours {};
    return file_.Valid() && ::fstat(file_.Get(), &ours) == 0 &&
           ::fstatat(folder_.Get(), name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && atName.st_dev == ours.st_dev &&
           atName.st_ino == ours.st_ino;
}

bool TReplacingFileStream::LinkAs(const std::string& name) const {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file_.Get());
    if (::linkat(AT_FDCWD, self, folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc an unnamed file can still be linked by its descriptor, by root only.
    return errno == ENOENT && ::linkat(file_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH) == 0;
}

bool TReplacingFileStream::LinkUnder(std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = UnfinishedNameFor(name_);
        if (LinkAs(name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

TReplacingFileStream::TTaking TReplacingFileStream::TakeEmptyName() {
    if (temporaryName_.empty()) {
        // A link never replaces anything, so whatever appeared at the name since the check stays;
        // and the new file never had another name that a kill could leave behind.
        if (LinkAs(name_)) return TTaking::Taken;
        return errno == EEXIST ? TTaking::NameChanged : TTaking::Failed;
    }
    if (::renameat2(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return TTaking::NameChanged;
        if (!NotSupported(errno)) return TTaking::Failed;
        // A file system that cannot rename without replacing: the plain rename, right after the
        // name was found empty.
        if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0) return TTaking::Failed;
    }
    temporaryName_.clear();
    return TTaking::Taken;
}

TReplacingFileStream::TTaking TReplacingFileStream::ReplaceFileAtName() {
    // The exchange needs the new file under a name of its own.
    if (temporaryName_.empty()) {
        std::string name;
        if (!LinkUnder(name)) return TTaking::Failed;
        temporaryName_ = std::move(name);
    }
    if (::renameat2(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT) return TTaking::NameChanged;  // the name was emptied since it was looked at
        if (!NotSupported(errno)) return TTaking::Failed;
        // A file system that cannot exchange two names: the plain rename, right after the file at
        // the name was found replaceable.
        if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0) return TTaking::Failed;
        temporaryName_.clear();
        return TTaking::Taken;
    }
    // The new file holds the name now, and what it displaced is under the hidden name: it goes if
    // it is still something that may be replaced, and otherwise (something was put at the name
    // since it was looked at) it is given its name back.
    struct stat displaced {};
    if (::fstatat(folder_.Get(), temporaryName_.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) == 0 &&
        MayReplace(temporaryName_, displaced)) {
        ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
        temporaryName_.clear();
        return TTaking::Taken;
    }
    if (::renameat2(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str(), RENAME_EXCHANGE) != 0) {
        // It cannot be given back (the folder changed under us): the hidden name keeps it, and it
        // must not be deleted as if it were ours.
        temporaryName_.clear();
    }
    return TTaking::Failed;
}

bool TReplacingFileStream::TakeName() {
    // Each round looks at the name and takes it in one step that fails if the name changed since;
    // a change sends it round again (another copy of the same name written at the same moment, for
    // instance, is replaced as any earlier copy is).
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        struct stat held {};
        TTaking taking;
        if (::fstatat(folder_.Get(), name_.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!MayReplace(name_, held)) return false;
            taking = ReplaceFileAtName();
        } else {
            if (errno != ENOENT) return false;
            taking = TakeEmptyName();
        }
        if (taking != TTaking::NameChanged) return taking == TTaking::Taken;
    }
    return false;
}

void TReplacingFileStream::Flush() {
    if (flushed_) return;
    int flushed;
    do {
        flushed = ::fsync(file_.Get());
    } while (flushed != 0 && errno == EINTR);
    if (flushed != 0) {
        Discard();
        throw EFWriteError(path_);
    }
    flushed_ = true;
}

void TReplacingFileStream::Commit() {
    Flush();
    // The data is on the disk before any name points at it, so a power cut after the name is taken
    // cannot leave the name on a file that is empty or cut short.
    if (!TakeName()) {
        Discard();
        throw EFCreateError(path_);
    }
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
