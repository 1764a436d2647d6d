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

// O_NONBLOCK: a named pipe without a writer would otherwise block the open for ever; it is refused
// by Take like every file that is not a regular one. Regular files ignore the flag.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

TFileStream::TFileStream(const std::string& path, TFileMode) : path_(path) { Take(::open(path.c_str(), kReadFlags)); }

TFileStream::TFileStream(const TFileDescriptor& folder, const std::string& name, const std::string& path)
    : path_(path) {
    Take(::openat(folder.Get(), name.c_str(), kReadFlags));
}

void TFileStream::Take(int fd) {
    fd_.Reset(fd);
    struct stat info {};
    // open() succeeds on a directory here; only a regular file counts as an openable photograph.
    if (!fd_.Valid() || ::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError(path_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t got = ::read(fd_.Get(), out + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void TFileStream::WriteBuffer(const void*, size_t) { throw EFWriteError(path_); }

uint64_t TFileStream::Size() const {
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

unsigned TFileStream::Permissions() const {
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0) return 0;
    return static_cast<unsigned>(info.st_mode & 0777);
}

TFileIdentity TFileStream::Identity() const {
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0) return {};
    return IdentityOf(info);
}

uint64_t TFileStream::Position() const {
    const off_t position = ::lseek(fd_.Get(), 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void TFileStream::SetPosition(uint64_t position) { ::lseek(fd_.Get(), static_cast<off_t>(position), SEEK_SET); }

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

namespace {

// Runs a change of a byte vector's size or room; a refusal for want of memory is the stream's own
// out-of-memory error.
template <class Change>
void ChangeOrOutOfMemory(Change change) {
    try {
        change();
    } catch (const std::bad_alloc&) {
        throw EStreamError::OutOfMemory();
    } catch (const std::length_error&) {
        throw EStreamError::OutOfMemory();
    }
}

}  // namespace

void TMemoryStream::SetSize(size_t count) {
    ChangeOrOutOfMemory([&] { bytes_.resize(count); });
    position_ = std::min(position_, bytes_.size());
}

void TMemoryStream::Reserve(size_t count) {
    ChangeOrOutOfMemory([&] { bytes_.reserve(count); });
}

void TMemoryStream::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
}

}  // namespace kzm
