#include "platform/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kzm {

void TFileDescriptor::Reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool TFileDescriptor::Close() noexcept {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    // Linux releases the descriptor even when close is interrupted; only a real error counts.
    return ::close(fd) == 0 || errno == EINTR;
}

bool WriteAll(int fd, const void* buffer, size_t count) {
    size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t put = ::write(fd, in + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace kzm
