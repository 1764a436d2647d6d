#pragma once
// A picture's buffer that a library fills top to bottom and that is read behind it: the part
// already read is given back to the system as the reading goes on, so that a library that wants
// the whole picture's memory at once (libwebp's incremental decoder) holds only the few rows
// between what it has written and what has been read. The buffer is reserved as address space
// only; its pages exist once written, and go again once read.
#include <cstddef>
#include <cstdint>

namespace kzm {

class TDrainedBuffer {
public:
    // Raises EOutOfMemory when the address space cannot be had.
    explicit TDrainedBuffer(size_t size);
    ~TDrainedBuffer();
    TDrainedBuffer(const TDrainedBuffer&) = delete;
    TDrainedBuffer& operator=(const TDrainedBuffer&) = delete;

    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // Everything before byte `end` has been read and will not be written again: its whole pages go
    // back to the system (reading them later would give zeros).
    void Drain(size_t end) noexcept;

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    size_t drained_ = 0;  // bytes from the start already given back
};

}  // namespace kzm
