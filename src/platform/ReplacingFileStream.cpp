#include "platform/ReplacingFileStream.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include "platform/FolderFlushes.h"
#include "platform/UnfinishedFiles.h"

namespace kzm {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kNameAttempts = 100;

// renameat2's flags fail this way where the kernel or the file system does not know them.
bool NotSupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// The folder `path` or, relative to `at`, ".": open for reading (a descriptor that can be flushed)
// where the user may read it, else for lookups only.
int OpenFolder(int at, const char* path) {
    const int readable = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return readable >= 0 ? readable : ::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int FlushedOrError(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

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
                                           std::optional<TFileIdentity> keep, std::optional<TFileReaders> readers)
    : path_(path), name_(name), keep_(keep) {
    if (name_.empty() || name_.find('/') != std::string::npos) throw EFCreateError(path_);
    folder_.Reset(OpenFolder(folder.Get(), "."));
    Start(permissions, readers);
}

TReplacingFileStream::TReplacingFileStream(const std::string& path, unsigned permissions)
    : path_(path), name_(ExtractFileName(path)) {
    const std::string folderPath = ExtractFilePath(path);
    if (name_.empty()) throw EFCreateError(path_);
    // Everything below happens relative to this one folder, whatever its path comes to mean later.
    folder_.Reset(OpenFolder(AT_FDCWD, folderPath.empty() ? "." : folderPath.c_str()));
    Start(permissions, std::nullopt);
}

void TReplacingFileStream::Start(unsigned permissions, const std::optional<TFileReaders>& readers) {
    struct stat info {};
    // A folder without any write permission bit is read-only for everyone, as a file without one
    // is: root, who could write there anyway, is refused too.
    if (!folder_.Valid() || ::fstat(folder_.Get(), &info) != 0 || (info.st_mode & kAnyWriteBit) == 0)
        throw EFCreateError(path_);

    // What holds the name is checked now, before the caller does any work for the new file, and
    // again when the new file takes the name.
    if (::fstatat(folder_.Get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!MayReplace(info)) throw EFCreateError(path_);
    } else if (errno != ENOENT) {
        throw EFCreateError(path_);
    }

    // What an earlier save, killed midway, left in this folder goes before another is begun.
    RemoveAbandonedUnfinishedFiles(folder_.Get());

    const mode_t mode = static_cast<mode_t>(permissions) & 0666;
    MakeNewFile(readers ? mode & 0600 : mode);
    if (!file_.Valid()) throw EFCreateError(path_);
    if (readers) {
        // The new file was made for its owner only, until it has the readers it may have; those
        // of its bits the umask lets through are then given.
        if (!ShareOnlyWith(file_.Get(), *readers, mode & ~static_cast<mode_t>(ProcessUmask()))) {
            Discard();
            throw EFCreateError(path_);
        }
    }
}

void TReplacingFileStream::MakeNewFile(mode_t mode) {
    file_.Reset(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file_.Valid()) {
        // Nobody else can reach an unnamed file: the lock is for when it is given a hidden name.
        LockNewFile();
        return;
    }
    // EOPNOTSUPP: a file system without unnamed files; EISDIR or EINVAL: a kernel without them.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return;
    for (int attempt = 0; attempt < kNameAttempts && !file_.Valid(); ++attempt) {
        std::string name = UnfinishedNameFor(name_);
        file_.Reset(::openat(folder_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file_.Valid()) {
            if (errno != EEXIST) return;
            continue;
        }
        temporaryName_ = std::move(name);
        // Another save's cleaning could have found the file in the moment before it was locked,
        // taken it for a killed save's and removed it: then it is begun again under another name.
        if (!LockNewFile()) DropNewFile();
    }
}

bool TReplacingFileStream::LockNewFile() const {
    if (::flock(file_.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    // A file system without locks (ENOLCK, EOPNOTSUPP) keeps the file unlocked; cleaning cannot
    // lock it either, and so passes it over.
    return temporaryName_.empty() || IsOurs(temporaryName_);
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

bool TReplacingFileStream::MayReplace(const struct stat& info) const {
    // Only a plain file of this user's that may be written is replaced. A link is never followed
    // nor replaced: it may point at the photograph itself, at a device or at another folder.
    // Another user's file is not this user's to replace, even where the folder lets them (root
    // included). Nor is the photograph itself where the photograph's name is a link to this one:
    // replacing that name would take the picture away from the name the user gave it.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // The owner's own write bit decides for a user; root may write any file that has a write bit.
    if ((info.st_mode & (::geteuid() == 0 ? kAnyWriteBit : S_IWUSR)) == 0) return false;
    return !keep_ || *keep_ != IdentityOf(info);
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

bool TReplacingFileStream::Exchange() const {
    return ::renameat2(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str(), RENAME_EXCHANGE) == 0;
}

TReplacingFileStream::TTaking TReplacingFileStream::ReplaceFileAtName(const TFileIdentity& checked) {
    // The exchange needs the new file under a name of its own.
    if (temporaryName_.empty()) {
        std::string name;
        if (!LinkUnder(name)) return TTaking::Failed;
        temporaryName_ = std::move(name);
    }
    if (!Exchange()) {
        if (errno == ENOENT) return TTaking::NameChanged;  // the name was emptied since it was looked at
        if (!NotSupported(errno)) return TTaking::Failed;
        // A file system that cannot exchange two names: the plain rename, right after the file at
        // the name was found replaceable.
        if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0) return TTaking::Failed;
        temporaryName_.clear();
        return TTaking::Taken;
    }
    // The new file holds the name now, and what it displaced is under the hidden name. Only the
    // file checked (held open since, so that its inode number cannot have gone to another file) is
    // removed; whatever else was put at the name in the moment between the check and the exchange
    // is given its name back. Linux removes files by name only, so the hidden name is looked at
    // right before the removal: what someone else could still move there in between, they could
    // as well remove themselves.
    struct stat displaced {};
    const bool lookedAt = ::fstatat(folder_.Get(), temporaryName_.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) == 0;
    if (!lookedAt && errno == ENOENT) {
        // Taken away from the hidden name meanwhile: nothing is left there to remove.
        temporaryName_.clear();
        return TTaking::Taken;
    }
    const bool theFileChecked = lookedAt && IdentityOf(displaced) == checked;
    if (theFileChecked && (::unlinkat(folder_.Get(), temporaryName_.c_str(), 0) == 0 || errno == ENOENT)) {
        temporaryName_.clear();
        return TTaking::Taken;
    }
    // Something else came out, or the old file cannot be removed (an I/O error, a file system gone
    // read-only): the name gets back what it held, the new file its hidden name, which it leaves
    // with Discard. Where even that fails, the hidden name keeps what came out, which must not be
    // removed as if it were the new file.
    if (!Exchange()) {
        temporaryName_.clear();
        return TTaking::Failed;
    }
    // What cannot even be looked at is not tried again.
    return theFileChecked || !lookedAt ? TTaking::Failed : TTaking::NameChanged;
}

bool TReplacingFileStream::TakeName() {
    // Each round looks at the name and takes it in one step that fails if the name changed since;
    // a change sends it round again (another copy of the same name written at the same moment, for
    // instance, is replaced as any earlier copy is).
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        TTaking taking;
        // What holds the name is held open (for lookups only: nothing it is gets opened), so that
        // it can be told from anything else once it is out of the name.
        const TFileDescriptor held(::openat(folder_.Get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (held.Valid()) {
            struct stat info {};
            if (::fstat(held.Get(), &info) != 0 || !MayReplace(info)) return false;
            taking = ReplaceFileAtName(IdentityOf(info));
        } else {
            if (errno != ENOENT) return false;
            taking = TakeEmptyName();
        }
        if (taking != TTaking::NameChanged) return taking == TTaking::Taken;
    }
    return false;
}

bool TReplacingFileStream::FlushFolder() const {
    if (FlushedOrError(folder_.Get()) == 0) return true;
    // A folder the user may not read (write and search only) is held for lookups only, which
    // cannot be flushed, and some file systems cannot flush a folder: the whole file system is
    // flushed instead.
    return (errno == EBADF || errno == EINVAL) && ::syncfs(file_.Get()) == 0;
}

void TReplacingFileStream::Flush() {
    if (flushed_) return;
    if (FlushedOrError(file_.Get()) != 0) {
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
    // The new name is in the folder, which is flushed too: only then is the copy sure to keep its
    // name through a power cut, and may be reported written.
    // A program reporting many copies may flush the folder once for many (FolderFlushes.h).
    const bool folderFlushed = TFolderFlushes::Take(folder_.Get()) || FlushFolder();
    // The data was flushed; whatever close could still report concerns nothing that was not written.
    file_.Close();
    folder_.Reset();
    if (!folderFlushed) throw EFWriteError(path_);
}

void TReplacingFileStream::DropNewFile() noexcept {
    if (!temporaryName_.empty() && IsOurs(temporaryName_)) ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
    file_.Reset();
}

void TReplacingFileStream::Discard() noexcept {
    DropNewFile();
    folder_.Reset();
}

}  // namespace kzm
