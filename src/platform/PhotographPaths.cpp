#include "platform/PhotographPaths.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/FileSystem.h"
#include "platform/PhotographFolder.h"

namespace kzm {
namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StartsWithJpegMarker(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char start[3] = {};
    file.read(reinterpret_cast<char*>(start), sizeof start);
    return file.gcount() == sizeof start && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

}  // namespace

bool IsJpegFile(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    return HasJpegExtension(ExtractFileName(path)) || StartsWithJpegMarker(path);
}

std::vector<std::string> PhotographsFromPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> photographs;
    for (const auto& named : paths) {
        if (named.empty()) continue;
        const std::string path = AbsoluteNormalPath(named);
        if (DirectoryExists(path)) {
            const auto listed = ListPhotographFolder(path);
            photographs.insert(photographs.end(), listed.begin(), listed.end());
        } else if (IsJpegFile(path)) {
            photographs.push_back(path);
        }
    }
    return photographs;
}

}  // namespace kzm
