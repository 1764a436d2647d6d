/*
 * Turns a mixed list of files and folders into photograph paths, keeping the order given. A folder
 * is replaced by its sorted listing; names that are neither a folder nor a photograph are dropped
 * without an error, and repeated ones stay repeated.
 */
#include "platform/PhotographPaths.h"

#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/PhotographFolder.h"
#include "platform/PhotographFormat.h"

namespace kzm {
namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool IsPhotographFile(const std::string& path) {
    // Checked first, so that a pipe or device is not opened for probing, which could block.
    if (!IsRegularFile(path)) return false;
    // The file is opened only when its extension does not settle the matter. A file named directly
    // can thus pass by its content alone, while a folder listing goes by extension.
    return HasPhotographExtension(ExtractFileName(path)) || PhotographFormatOfFile(path) != TPhotographFormat::Unknown;
}

std::vector<std::string> PhotographsFromPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> photographs;
    for (const auto& named : paths) {
        if (named.empty()) continue;
        const std::string path = AbsoluteNormalPath(named);
        if (DirectoryExists(path)) {
            const auto listed = ListPhotographFolder(path);
            photographs.insert(photographs.end(), listed.begin(), listed.end());
        } else if (IsPhotographFile(path)) {
            photographs.push_back(path);
        }
    }
    return photographs;
}

}  // namespace kzm
