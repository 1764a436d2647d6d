/*
 * Lists a folder's photographs as absolute paths. Bare names are filtered and sorted first, and
 * the folder's normal path is put before each one last, so the shared prefix takes no part in the
 * sorting.
 */
#include "platform/PhotographFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/CopyName.h"
#include "platform/FileSystem.h"
#include "platform/NaturalOrder.h"
#include "platform/PhotographFormat.h"

namespace kzm {

std::string AbsoluteNormalPath(const std::string& path) {
    // Normalising keeps a trailing '/': "/a/b/../c/" becomes "/a/c/", and the loop below makes it
    // "/a/c".
    std::string normal = std::filesystem::path(ExpandFileName(path)).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::vector<std::string> ListPhotographFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // Errors (the folder gone or unreadable, an entry that vanishes while listed) end the listing
    // or pass the entry over; they are never thrown.
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // The name tests come before the file type, which may need a call to the file system.
        if (name.empty() || name.front() == '.' || !HasPhotographExtension(name) || IsOwnCopyName(name)) continue;
        // Kept apart from error, which the loop tests: one entry that cannot be examined is passed
        // over without ending the listing.
        std::error_code statError;
        if (entries->is_regular_file(statError)) names.push_back(name);
    }
    if (names.empty()) return {};
    std::sort(names.begin(), names.end(), NaturalLess);

    std::string prefix = AbsoluteNormalPath(folder);
    // The root already ends in '/', and a second one would give "//name".
    if (prefix.back() != '/') prefix += '/';
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& name : names) paths.push_back(prefix + name);
    return paths;
}

}  // namespace kzm
