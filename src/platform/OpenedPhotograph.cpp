#include "platform/OpenedPhotograph.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"

namespace kzm {

TOpenedPhotograph OpenPhotograph(const std::string& path) {
    const std::string folderPath = ExtractFilePath(path);
    const std::string name = ExtractFileName(path);
    if (name.empty()) throw EFOpenError(path);
    auto folder = std::make_shared<TFileDescriptor>(
        ::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder->Valid()) throw EFOpenError(path);
    TFileStream file(*folder, name, path);
    const TFileIdentity identity = file.Identity();
    return TOpenedPhotograph{std::move(folder), std::move(file), identity};
}

}  // namespace kzm
