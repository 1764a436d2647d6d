#pragma once
// Byte streams: the abstract stream, a file stream and an in-memory byte buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// How a file is opened.
enum class TFileMode {
    // Read an existing file. The desktop original also shut other writers out; POSIX has no
    // mandatory share modes, so the file is simply opened read-only.
    OpenReadShareDenyWrite,
    // Create the file for reading and writing, emptying an existing one.
    Create,
};

// A file opened through a POSIX descriptor, closed when the stream goes.
class TFileStream : public TStream {
public:
    // Raises EFOpenError (OpenRead...) or EFCreateError (Create) with the path.
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    // Raises EFWriteError naming the file when the file system takes fewer bytes (a full disk).
    void WriteBuffer(const void* buffer, size_t count) override;
    uint64_t Size() const override;
    uint64_t Position() const override;
    void SetPosition(uint64_t position) override;

    // Closes now and reports a failure of the close itself (EFWriteError); the destructor
    // closes silently.
    void Close();
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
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
    const uint8_t* Memory() const { return bytes_.data(); }
    uint8_t* Memory() { return bytes_.data(); }
    void Clear();

private:
    // A whole photograph file: large buffers get huge pages (see LargeMemory.h).
    std::vector<uint8_t, TLargeAllocator<uint8_t>> bytes_;
    size_t position_ = 0;
};

}  // namespace kzm
