#pragma once
// A file that takes its name only once it is whole.
//
// The bytes go to a new file in the same folder that nothing else can name (an unnamed file where
// the file system offers one, otherwise a hidden name made just for it) and are flushed to the
// disk. Only then does the new file take the final name, in one step that cannot replace anything
// but what was checked: an empty name is taken only while it is still empty (the unnamed file is
// linked straight to it), and a file at the name is exchanged for the new one, the file that came
// out being deleted only if it is still one that may be replaced; anything else put there
// meanwhile is put back. Where the file system lacks these one-step calls, a plain rename right
// after the name was looked at does it. At every moment, a power cut or a kill included, the name
// holds nothing, the whole old file or the whole new one. The name itself is never opened, so
// nothing it points at (a link to a photograph, a device, a pipe) is written.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/Streams.h"

namespace kzm {

class TReplacingFileStream : public TStream {
public:
    // Looks at what holds the name `name` in the open folder `folder`, without following a link:
    // nothing, or a regular file that may be written, can be replaced. A file without any write
    // permission bit, the file `keep` (the photograph a copy is made from, under another name), a
    // link of any kind, a folder, pipe, socket or device is left alone and EFCreateError is
    // raised, as it is when the folder has no write permission bit or the new file cannot be made
    // there. A folder or file without write bits counts as read-only for every user, root
    // included. path names the file in errors. permissions: the new file's mode bits, limited by
    // the process's umask.
    TReplacingFileStream(const TFileDescriptor& folder, const std::string& name, const std::string& path,
                         unsigned permissions = 0666, std::optional<TFileIdentity> keep = std::nullopt);
    // The same for a path: its folder part is opened once, here.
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

    // Flushes the new file to the disk, once: for a caller that finishes the file on one thread and
    // names it on another. EFWriteError when the flush fails; the new file then goes.
    void Flush();
    // Flushes the new file to the disk (unless Flush did) and gives it the final name. EFWriteError
    // when the flush fails, EFCreateError when the name cannot be taken (among others because
    // something that may not be replaced was put there since the check); either way the new file
    // goes and the name keeps what it held.
    void Commit();

private:
    enum class TTaking { Taken, NameChanged, Failed };

    void Start(unsigned permissions);
    void Discard() noexcept;
    // Whether the thing `info` describes, found under `name`, may be replaced by the new file.
    bool MayReplace(const std::string& name, const struct stat& info) const;
    bool IsOurs(const std::string& name) const;
    // Gives the new file (still unnamed) the name `name`; false with errno on failure.
    bool LinkAs(const std::string& name) const;
    // Gives the new file a hidden name of its own beside the final one; false on failure.
    bool LinkUnder(std::string& name);
    bool TakeName();
    TTaking TakeEmptyName();
    TTaking ReplaceFileAtName();

    std::string path_;
    std::string name_;           // the final file name inside the folder
    std::string temporaryName_;  // the hidden name of the new file, when it has one
    bool flushed_ = false;
    std::optional<TFileIdentity> keep_;
    TFileDescriptor folder_;  // the folder, which every name below is looked up in
    TFileDescriptor file_;    // the new file
};

// The hidden name a new file for finalName takes where it needs one:
// ".beach_kzm.jpg.kzmresize-unfinished-" and eight random letters or digits. A long final name is
// cut, between characters (UTF-8), so that the hidden name fits in a folder entry (NAME_MAX).
std::string UnfinishedNameFor(const std::string& finalName);

}  // namespace kzm
