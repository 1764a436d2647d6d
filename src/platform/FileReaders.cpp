#include "platform/FileReaders.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace kzm {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The attribute is absent, or the file system keeps none.
bool NoAcl(int error) { return error == ENODATA || error == EOPNOTSUPP || error == ENOTSUP; }

}  // namespace

TFileReaders ReadersOf(int fd) {
    TFileReaders readers;
    struct stat info {};
    if (::fstat(fd, &info) == 0) readers.group = info.st_gid;
    // The size is asked first; an ACL changed in between gives ERANGE, and is asked for again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, kAccessAcl, nullptr, 0);
        if (size < 0) {
            readers.aclUnknown = !NoAcl(errno);
            return readers;
        }
        readers.acl.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, kAccessAcl, readers.acl.data(), readers.acl.size());
        if (got >= 0) {
            readers.acl.resize(static_cast<size_t>(got));
            return readers;
        }
        if (errno != ERANGE) {
            readers.acl.clear();
            readers.aclUnknown = !NoAcl(errno);
            return readers;
        }
    }
    readers.acl.clear();
    readers.aclUnknown = true;
    return readers;
}

bool ShareOnlyWith(int fd, const TFileReaders& readers, mode_t mode) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    mode &= 0777;
    // A group the process is not a member of cannot be given (except by root): the file's own
    // group, which the model does not let in, gets nothing.
    if (info.st_gid != readers.group && ::fchown(fd, static_cast<uid_t>(-1), readers.group) != 0) mode &= ~mode_t{070};
    bool aclSet;
    if (readers.aclUnknown) {
        aclSet = false;
    } else if (!readers.acl.empty()) {
        aclSet = ::fsetxattr(fd, kAccessAcl, readers.acl.data(), readers.acl.size(), 0) == 0;
    } else {
        aclSet = ::fremovexattr(fd, kAccessAcl) == 0 || NoAcl(errno);
    }
    // Without the model's ACL, the group and other bits might let in someone it shuts out; a named
    // user or group the ACL lets in is then shut out too, which is the safe side.
    if (!aclSet) mode &= ~mode_t{077};
    // Setting an ACL sets the mode bits from it; setting them afterwards brings the ACL's mask (the
    // group bits of a file with an ACL) down to `mode`.
    return ::fchmod(fd, mode) == 0;
}

}  // namespace kzm
