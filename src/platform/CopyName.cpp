/*
 * Derives a copy's name from a photograph's path and recognises such names again by their suffix.
 */
#include "platform/CopyName.h"

#include <algorithm>

#include "platform/FileSystem.h"

namespace kzm {

std::string OutputFileName(const std::string& fileName) {
    // Without a '.', find returns npos and substr keeps the whole name.
    return fileName.substr(0, fileName.find('.')) + std::string(kCopySuffix);
}

std::string OutputPathFor(const std::string& path) {
    const std::string fileName = ExtractFileName(path);
    if (fileName.empty()) return std::string();
    return ExtractFilePath(path) + OutputFileName(fileName);
}

bool IsOwnCopyName(std::string_view name) {
    // A shorter name would make the subtraction below wrap around.
    if (name.size() < kCopySuffix.size()) return false;
    const std::string_view ending = name.substr(name.size() - kCopySuffix.size());
    return std::equal(ending.begin(), ending.end(), kCopySuffix.begin(), [](char a, char b) {
        // Only the name's letters are lowered, which suffices because kCopySuffix is lower case.
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace kzm
