#pragma once
// An owned POSIX file descriptor, closed when its owner goes.
#include <cstddef>
#include <utility>

namespace kzm {

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes the descriptor held (silently) and holds fd instead.
    void Reset(int fd = -1) noexcept;
    // Closes now; false when the close itself reports an error (a write the file system could not
    // finish). Closing nothing succeeds.
    bool Close() noexcept;

private:
    int fd_ = -1;
};

// Writes all count bytes, going on after interruptions; false when the file takes fewer (a full
// disk, an I/O error).
bool WriteAll(int fd, const void* buffer, size_t count);

}  // namespace kzm
