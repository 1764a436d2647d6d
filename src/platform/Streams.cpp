#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/Exceptions.h"

namespace kzm {

void TStream::ReadBuffer(void* buffer, size_t count) {
    if (Read(buffer, count) != count) throw EReadError();
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
    if (mode == TFileMode::OpenReadShareDenyWrite) {
        // O_NONBLOCK: a named pipe without a writer would otherwise block the open for ever; it is
        // refused below like every file that is not a regular one. Regular files ignore the flag.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        // open() succeeds on a directory here; only a regular file counts as an openable photograph.
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            throw EFOpenError(path);
        }
        return;
    }
    // An existing file without any write permission bit is treated as read-only, as the
    // read-only attribute is on the desktop this program came from, even for root, who could
    // otherwise open it anyway.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EFCreateError(path);
    // O_NONBLOCK: a named pipe of that name would otherwise block the write for ever once its
    // buffer is full; the write then fails instead. Regular files and devices ignore the flag.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) throw EFCreateError(path);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw EFWriteError(path_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t got = ::read(fd_, out + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void TFileStream::WriteBuffer(const void* buffer, size_t count) {
    size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t put = ::write(fd_, in + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EFWriteError(path_);
        done += static_cast<size_t>(put);
    }
}

uint64_t TFileStream::Size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

uint64_t TFileStream::Position() const {
    const off_t position = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void TFileStream::SetPosition(uint64_t position) {
    if (fd_ >= 0) ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
}

// ---------------------------------------------------------------------------------------------

size_t TMemoryStream::Read(void* buffer, size_t count) {
    const size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const size_t n = std::min(count, available);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void TMemoryStream::WriteBuffer(const void* buffer, size_t count) {
    if (count == 0) return;
    if (position_ + count > bytes_.size()) SetSize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
}

void TMemoryStream::SetPosition(uint64_t position) {
    position_ = static_cast<size_t>(std::min<uint64_t>(position, SIZE_MAX));
}

void TMemoryStream::SetSize(size_t count) {
    try {
        bytes_.resize(count);
    } catch (const std::bad_alloc&) {
        throw EStreamError::OutOfMemory();
    } catch (const std::length_error&) {
        throw EStreamError::OutOfMemory();
    }
    position_ = std::min(position_, bytes_.size());
}

void TMemoryStream::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
}

}  // namespace kzm
