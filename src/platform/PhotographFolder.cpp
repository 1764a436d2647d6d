#include "platform/PhotographFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/NaturalOrder.h"

namespace kzm {

namespace {

// The part of a file name after its last '.', in lower case; empty when it has none.
std::string LowerCaseExtension(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension;
}

}  // namespace

bool HasJpegExtension(std::string_view name) {
    const std::string extension = LowerCaseExtension(name);
    return extension == "jpg" || extension == "jpe" || extension == "jpeg";
}

bool IsOwnCopyName(std::string_view name) {
    constexpr std::string_view kCopyEnding = "_kzm.jpg";
    if (name.size() < kCopyEnding.size()) return false;
    const std::string_view ending = name.substr(name.size() - kCopyEnding.size());
    return std::equal(ending.begin(), ending.end(), kCopyEnding.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool HasHeifExtension(std::string_view name) {
    const std::string extension = LowerCaseExtension(name);
    return extension == "heic" || extension == "heif" || extension == "hif" || extension == "avif";
}

bool HasPhotographExtension(std::string_view name) { return HasJpegExtension(name) || HasHeifExtension(name); }

std::string AbsoluteNormalPath(const std::string& path) {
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
        if (name.empty() || name.front() == '.' || !HasPhotographExtension(name) || IsOwnCopyName(name)) continue;
        std::error_code statError;
        if (entries->is_regular_file(statError)) names.push_back(name);
    }
    if (names.empty()) return {};
    std::sort(names.begin(), names.end(), NaturalLess);

    std::string prefix = AbsoluteNormalPath(folder);
    if (prefix.back() != '/') prefix += '/';
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& name : names) paths.push_back(prefix + name);
    return paths;
}

}  // namespace kzm
