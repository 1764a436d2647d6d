#include "platform/UnfinishedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

namespace kzm {
namespace {

constexpr std::string_view kMarker = ".kzmresize-unfinished-";
constexpr size_t kRandomLetters = 8;
constexpr auto kLookAgainAfter = std::chrono::minutes(1);

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Removes the hidden file `name` if it is one this user's killed save left.
void RemoveIfAbandoned(int folder, const std::string& name) {
    struct stat atName {};
    if (::fstatat(folder, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(atName.st_mode) || atName.st_uid != ::geteuid()) return;
    // O_NOFOLLOW: a link put there since is not followed; O_NONBLOCK: nor does a pipe block the
    // open. Whatever was opened must still be the regular file looked at.
    TFileDescriptor file(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || IdentityOf(opened) != IdentityOf(atName))
        return;
    // A save that is still writing it holds the lock.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return;
    // Linux cannot remove a file by its descriptor, only a name: the name is looked at once more,
    // right before it is removed, and must still hold the file that is locked.
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || IdentityOf(now) != IdentityOf(opened))
        return;
    ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

bool IsUnfinishedName(std::string_view name) {
    if (name.size() < 1 + 1 + kMarker.size() + kRandomLetters || name.front() != '.') return false;
    const std::string_view random = name.substr(name.size() - kRandomLetters);
    for (const char c : random)
        if (!IsLetterOrDigit(c)) return false;
    return name.substr(name.size() - kRandomLetters - kMarker.size(), kMarker.size()) == kMarker;
}

void RemoveAbandonedUnfinishedFilesNow(int folder) {
    // A descriptor of its own for reading the entries: the caller's may be a lookup-only one, and
    // closedir closes this one.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    // The names are gathered first: removing entries while the folder is read may skip others.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries))
        if (IsUnfinishedName(entry->d_name)) names.emplace_back(entry->d_name);
    for (const std::string& name : names) RemoveIfAbandoned(::dirfd(entries), name);
    ::closedir(entries);
}

void RemoveAbandonedUnfinishedFiles(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return;
    static std::mutex mutex;
    static std::map<TFileIdentity, std::chrono::steady_clock::time_point> lastLooked;
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto [it, first] = lastLooked.emplace(IdentityOf(info), now);
        if (!first) {
            if (now - it->second < kLookAgainAfter) return;
            it->second = now;
        }
    }
    RemoveAbandonedUnfinishedFilesNow(folder);
}

}  // namespace kzm
