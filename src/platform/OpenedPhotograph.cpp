/*
 * Opens a photograph by way of its folder's descriptor and notes which name in that folder it was
 * reached by. The folder is opened first and the file inside it; identity and readers are then
 * asked of the open file, not of the path, so they describe the file being read even if the path
 * is switched meanwhile.
 */
#include "platform/OpenedPhotograph.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"

namespace kzm {
namespace {

// Where the name `name` in the open folder led when `file` was opened through it.
std::optional<std::string> FoundUnder(const TFileDescriptor& folder, const std::string& name, const TFileStream& file) {
    struct stat atName {};
    if (::fstatat(folder.Get(), name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISLNK(atName.st_mode)) return name;
    // The kernel knows the name the open file was reached by, after every link.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.Handle());
    std::string reached(4096, '\0');
    const ssize_t length = ::readlink(self, reached.data(), reached.size());
    // A result that fills the buffer may have been cut short, and one without a leading '/' is no
    // path; both count as unknown.
    if (length <= 0 || static_cast<size_t>(length) >= reached.size() || reached[0] != '/') return std::nullopt;
    reached.resize(static_cast<size_t>(length));
    const std::string reachedFolder = ExtractFilePath(reached);
    struct stat there {}, here {};
    if (::stat(reachedFolder.c_str(), &there) != 0 || ::fstat(folder.Get(), &here) != 0) return std::nullopt;
    // Folders are compared by identity, since two spellings can lead to the same one. The empty
    // name means the link led elsewhere, and it equals no real file name.
    if (IdentityOf(there) != IdentityOf(here)) return std::string();
    return ExtractFileName(reached);
}

}  // namespace

TOpenedPhotograph OpenPhotograph(const std::string& path) {
    const std::string folderPath = ExtractFilePath(path);
    const std::string name = ExtractFileName(path);
    if (name.empty()) throw EFOpenError(path);
    // O_PATH needs no read permission on the folder, and is enough for looking names up in it.
    auto folder = std::make_shared<TFileDescriptor>(
        ::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder->Valid()) throw EFOpenError(path);
    TFileStream file(*folder, name, path);
    const TFileIdentity identity = file.Identity();
    TFileReaders readers = file.Readers();
    // Worked out before the return statement moves folder and file away.
    std::optional<std::string> foundUnder = FoundUnder(*folder, name, file);
    return TOpenedPhotograph{std::move(folder), std::move(file), identity, std::move(readers), std::move(foundUnder)};
}

}  // namespace kzm
