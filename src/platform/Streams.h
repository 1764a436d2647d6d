#pragma once
// Byte streams: the abstract stream, a file stream and an in-memory byte buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileReaders.h"
#include "platform/LargeMemory.h"

namespace kzm {

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (fewer only at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes count bytes or raises; never reports a short write as success.
    virtual void WriteBuffer(const void* buffer, size_t count) = 0;
    virtual uint64_t Size() const = 0;
    virtual uint64_t Position() const = 0;
    virtual void SetPosition(uint64_t position) = 0;

    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, size_t count);
};

// How a file is opened. Files are only ever opened for reading; a file is written through
// TReplacingFileStream, which never opens an existing name for writing.
enum class TFileMode {
    // Read an existing file. The desktop original also shut other writers out; POSIX has no
    // mandatory share modes, so the file is simply opened read-only.
    OpenReadShareDenyWrite,
};

// A regular file opened for reading through a POSIX descriptor, closed when the stream goes.
class TFileStream : public TStream {
public:
    // Raises EFOpenError with the path when it cannot be opened or is no regular file.
    TFileStream(const std::string& path, TFileMode mode);
    // The file name inside an open folder, for reading; path names it in EFOpenError.
    TFileStream(const TFileDescriptor& folder, const std::string& name, const std::string& path);

    size_t Read(void* buffer, size_t count) override;
    // A stream opened for reading takes no bytes: raises EFWriteError naming the file.
    void WriteBuffer(const void* buffer, size_t count) override;
    uint64_t Size() const override;
    uint64_t Position() const override;
    void SetPosition(uint64_t position) override;

    // The file's permission bits (read, write and execute for owner, group and others).
    unsigned Permissions() const;
    // The file's device and inode numbers.
    TFileIdentity Identity() const;
    // Its group and access ACL: who besides its owner may read it, with Permissions.
    TFileReaders Readers() const { return ReadersOf(fd_.Get()); }
    // The open descriptor, for asking the system about the file; the stream keeps it.
    int Handle() const { return fd_.Get(); }

private:
    // Takes the descriptor opened for path; raises EFOpenError unless it is a regular file.
    void Take(int fd);

    std::string path_;
    TFileDescriptor fd_;
};

// A growable in-memory byte buffer.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    size_t Read(void* buffer, size_t count) override;
    // Raises EStreamError "Out of memory while expanding memory stream" when it cannot grow.
    void WriteBuffer(const void* buffer, size_t count) override;
    uint64_t Size() const override { return bytes_.size(); }
    uint64_t Position() const override { return position_; }
    void SetPosition(uint64_t position) override;

    // Sets the size to exactly count bytes (new bytes are zero), or raises like WriteBuffer.
    void SetSize(size_t count);
    // Room for `count` bytes without moving them, made now (and made present at once when large):
    // for a writer that knows about how much it will write. Raises EStreamError when there is none.
    void Reserve(size_t count);
    const uint8_t* Memory() const { return bytes_.data(); }
    uint8_t* Memory() { return bytes_.data(); }
    void Clear();

private:
    // A whole photograph file: large buffers get huge pages (see LargeMemory.h).
    std::vector<uint8_t, TLargeAllocator<uint8_t>> bytes_;
    size_t position_ = 0;
};

}  // namespace kzm
