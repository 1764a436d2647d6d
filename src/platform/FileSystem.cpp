/*
 * Splits and completes paths as plain text, and wraps a few system calls whose failures come back
 * as false or an empty string.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace kzm {

std::string ExtractFilePath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The umask takes bits away from 0777. A directory that already exists counts as failure.
bool CreateDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::string GetCurrentDir() {
    std::vector<char> buffer(4096);
    // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; other
    // errors give an empty string.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool SetCurrentDir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

unsigned ProcessUmask() {
    // Linux tells it among the process's status lines since 4.7, as "Umask:\t0022".
    std::ifstream status("/proc/self/status");
    // strtoul skips the tab after the six characters of "Umask:" and reads octal, so "0022"
    // becomes 022.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    return 077;
}

// Only joins the two parts: "." and ".." stay in the result, and a relative path comes back
// unchanged when the current directory is unknown.
std::string ExpandFileName(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::string dir = GetCurrentDir();
    if (dir.empty()) return path;
    if (dir.back() != '/') dir += '/';
    return dir + path;
}

}  // namespace kzm
