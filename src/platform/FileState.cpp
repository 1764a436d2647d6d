/*
 * Answers two questions about a path through stat, which follows links: whether its file has
 * changed between two looks, and whether two spellings lead to one file.
 */
#include "platform/FileState.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FileSystem.h"

namespace kzm {

TFileState FileStateOf(const std::string& path) {
    TFileState state;
    struct stat info {};
    // The default state has exists false, so two failed looks compare equal.
    if (::stat(path.c_str(), &info) != 0) return state;
    state.exists = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modifiedSeconds = info.st_mtim.tv_sec;
    state.modifiedNanoseconds = info.st_mtim.tv_nsec;
    state.changedSeconds = info.st_ctim.tv_sec;
    state.changedNanoseconds = info.st_ctim.tv_nsec;
    state.mode = info.st_mode;
    return state;
}

// The "inode:" and "path:" prefixes keep the two kinds of key apart. A file's key changes once it
// comes into existence, so keys taken before and after do not match.
std::string FileKeyOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return "inode:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    const std::string directory = ExtractFilePath(path);
    if (char* resolved = ::realpath(directory.empty() ? "." : directory.c_str(), nullptr)) {
        std::string key = "path:" + std::string(resolved) + "/" + ExtractFileName(path);
        std::free(resolved);
        return key;
    }
    return "path:" + std::filesystem::path(path).lexically_normal().string();
}

}  // namespace kzm
