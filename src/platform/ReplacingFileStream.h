#pragma once
// A file that takes its name only once it is whole.
//
// The bytes go to a new file in the same folder that nothing else can name (an unnamed file where
// the file system offers one, otherwise a hidden name made just for it), are flushed to the disk,
// and only then is the new file renamed over the final name. At every moment, a power cut or a
// kill included, the name holds nothing, the whole old file or the whole new one. The name itself
// is never opened, so nothing it points at (a link to a photograph, a device, a pipe) is written.
#include <cstdint>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/Streams.h"

namespace kzm {

class TReplacingFileStream : public TStream {
public:
    // Looks at what holds path, without following a link: nothing, or a regular file that may be
    // written, can be replaced. A file without any write permission bit, a link of any kind, a
    // folder, pipe, socket or device is left alone and EFCreateError is raised, as it is when the
    // folder has no write permission bit or the new file cannot be made there. A folder or file
    // without write bits counts as read-only for every user, root included.
    // permissions: the new file's mode bits, limited by the process's umask.
    explicit TReplacingFileStream(const std::string& path, unsigned permissions = 0666);
    // Without Commit, the new file goes and the name keeps what it held.
    ~TReplacingFileStream() override;
    TReplacingFileStream(const TReplacingFileStream&) = delete;
    TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

    // The new file is for writing only.
    size_t Read(void* buffer, size_t count) override;
    // Raises EFWriteError naming the final path when the file system takes fewer bytes.
    void WriteBuffer(const void* buffer, size_t count) override;
    uint64_t Size() const override;
    uint64_t Position() const override;
    void SetPosition(uint64_t position) override;

    // Flushes the new file to the disk and renames it over the final name. EFWriteError when the
    // flush fails, EFCreateError when the name cannot be taken; either way the new file goes and the
    // name keeps what it held.
    void Commit();

private:
    void Discard() noexcept;
    bool IsOurs(const std::string& name) const;
    // Gives the new file a hidden name of its own beside the final one; false on failure.
    bool LinkUnder(std::string& name);

    std::string path_;
    std::string name_;           // the final file name inside the folder
    std::string temporaryName_;  // the hidden name of the new file, when it has one
    TFileDescriptor folder_;  // the folder, which every name below is looked up in
    TFileDescriptor file_;    // the new file
};

}  // namespace kzm
