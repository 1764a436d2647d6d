#pragma once
// A file that takes its name only once it is whole, and keeps it once it is reported written.
//
// The bytes go to a new file in the same folder that nothing else can name (an unnamed file where
// the file system offers one, otherwise a hidden name made just for it) and are flushed to the
// disk. Only then does the new file take the final name, in one step that cannot replace anything
// but what was checked: an empty name is taken only while it is still empty (the unnamed file is
// linked straight to it), and a file at the name is exchanged for the new one, the file that came
// out being removed only if it is still the very file that was checked (anything else put there
// meanwhile is put back). Then the folder is flushed too, so that the name survives a power cut.
// Where the file system lacks these one-step calls, a plain rename right after the name was looked
// at does it. At every moment, a power cut or a kill included, the name holds nothing, the whole
// old file or the whole new one. The name itself is never opened for writing, so nothing it points
// at (a link to a photograph, a device, a pipe) is written.
//
// While the new file has a hidden name, this process holds a lock on it; a hidden file of the same
// pattern that a killed save left (no lock held) is removed by the next save into that folder
// (UnfinishedFiles.h).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileReaders.h"
#include "platform/Streams.h"

namespace kzm {

class TReplacingFileStream : public TStream {
public:
    // Looks at what holds the name `name` in the open folder `folder`, without following a link:
    // nothing, or a regular file of this user's that may be written, can be replaced. A file without
    // any write permission bit (or, for a user other than root, without the owner's), a file
    // another user owns (root included), the file `keep` (the photograph a copy is made from, where
    // the photograph's own name is a link to this one), a link of any kind, a folder, pipe, socket
    // or device is left alone and EFCreateError is raised, as it is when the folder has no write
    // permission bit or the new file cannot be made there. A folder or file without write bits
    // counts as read-only for every user, root included. path names the file in errors.
    // permissions: the new file's mode bits, limited by the process's umask. readers: the group
    // and access ACL of the file the new one is made from; the new file lets in no reader that
    // they with `permissions` shut out (ShareOnlyWith). Without them the new file gets the
    // folder's usual ones.
    TReplacingFileStream(const TFileDescriptor& folder, const std::string& name, const std::string& path,
                         unsigned permissions = 0666, std::optional<TFileIdentity> keep = std::nullopt,
                         std::optional<TFileReaders> readers = std::nullopt);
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
    // Flushes the new file to the disk (unless Flush did), gives it the final name and flushes the
    // folder. EFWriteError when the file's flush fails, EFCreateError when the name cannot be taken
    // (among others because something that may not be replaced was put there since the check, or
    // because the old file, exchanged, cannot be removed): either way the new file goes and the
    // name keeps what it held. EFWriteError when the folder's flush fails: the name then holds the
    // new file, which a power cut may still take away. While a TFolderFlushes lives, the folder's
    // flush is left to it.
    void Commit();

private:
    enum class TTaking { Taken, NameChanged, Failed };

    void Start(unsigned permissions, const std::optional<TFileReaders>& readers);
    // Makes the new file: unnamed where the file system allows, else under a hidden name.
    void MakeNewFile(mode_t mode);
    // Locks the new file, and checks that a hidden name it has still holds it.
    bool LockNewFile() const;
    // The new file goes (its hidden name too, if it still holds it); then the folder.
    void DropNewFile() noexcept;
    void Discard() noexcept;
    // Whether the thing `info` describes, found at the name, may be replaced by the new file.
    bool MayReplace(const struct stat& info) const;
    bool IsOurs(const std::string& name) const;
    // Gives the new file (still unnamed) the name `name`; false with errno on failure.
    bool LinkAs(const std::string& name) const;
    // Gives the new file a hidden name of its own beside the final one; false on failure.
    bool LinkUnder(std::string& name);
    // Exchanges the names of the new file and of what holds the final name.
    bool Exchange() const;
    bool TakeName();
    TTaking TakeEmptyName();
    // Replaces the file `checked` that was found at the name (and is held open meanwhile).
    TTaking ReplaceFileAtName(const TFileIdentity& checked);
    bool FlushFolder() const;

    std::string path_;
    std::string name_;           // the final file name inside the folder
    std::string temporaryName_;  // the hidden name of the new file, when it has one
    bool flushed_ = false;
    std::optional<TFileIdentity> keep_;
    // The folder, which every name below is looked up in: open for reading where it may be read
    // (so that it can be flushed), else for lookups only.
    TFileDescriptor folder_;
    TFileDescriptor file_;  // the new file
};

// The hidden name a new file for finalName takes where it needs one:
// ".beach_kzm.jpg.kzmresize-unfinished-" and eight random letters or digits. A long final name is
// cut, between characters (UTF-8), so that the hidden name fits in a folder entry (NAME_MAX).
std::string UnfinishedNameFor(const std::string& finalName);

}  // namespace kzm
