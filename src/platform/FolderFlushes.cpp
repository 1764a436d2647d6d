/*
 * Collects folders in need of a flush, keyed by device and inode so that many copies in one folder
 * cost one fsync. Take finds the living collector through a global pointer and stores a duplicate
 * descriptor, which Flush later syncs and closes.
 */
#include "platform/FolderFlushes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kzm {
namespace {

std::mutex livingMutex;
TFolderFlushes* living = nullptr;

}  // namespace

TFolderFlushes::TFolderFlushes() {
    const std::lock_guard<std::mutex> lock(livingMutex);
    living = this;
}

TFolderFlushes::~TFolderFlushes() {
    {
        // Unregistering comes before the last Flush, so no Take can add a folder after it.
        const std::lock_guard<std::mutex> lock(livingMutex);
        if (living == this) living = nullptr;
    }
    Flush();
}

bool TFolderFlushes::Take(int folder) {
    // A descriptor opened with O_PATH cannot be flushed.
    const int flags = ::fcntl(folder, F_GETFL);
    if (flags < 0 || (flags & O_PATH) != 0) return false;
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    // Holding livingMutex to the end keeps the collector from being destroyed while its map is in
    // use.
    const std::lock_guard<std::mutex> lock(livingMutex);
    if (!living) return false;
    const std::lock_guard<std::mutex> waitingLock(living->mutex_);
    auto& held = living->waiting_[IdentityOf(info)];
    if (!held.Valid()) held.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    return held.Valid();
}

bool TFolderFlushes::Waiting() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !waiting_.empty();
}

std::set<TFileIdentity> TFolderFlushes::Flush() {
    std::map<TFileIdentity, TFileDescriptor> folders;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Swapping the map out lets Take go on during the slow syncs; folders it adds meanwhile
        // wait for the next Flush.
        folders.swap(waiting_);
    }
    std::set<TFileIdentity> failed;
    for (const auto& [identity, folder] : folders) {
        int result;
        do {
            result = ::fsync(folder.Get());
        } while (result != 0 && errno == EINTR);
        // Some file systems cannot flush a folder on its own: the whole file system is flushed.
        if (result != 0 && errno == EINVAL) result = ::syncfs(folder.Get());
        if (result != 0) failed.insert(identity);
    }
    return failed;
}

}  // namespace kzm
