#include "processing/DrainedBuffer.h"

#include <sys/mman.h>

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"

namespace kzm {
namespace {

// Pages are given back in huge-page units: the buffer asks for huge pages (one fault and one
// clearing per 2 MB instead of 512 of each), and a unit given back in part would be split.
constexpr size_t kDrainUnit = kHugePageBlock;

}  // namespace

TDrainedBuffer::TDrainedBuffer(size_t size) : size_(size) {
    mapped_ = (std::max<size_t>(size, 1) + kDrainUnit - 1) & ~(kDrainUnit - 1);
    if (mapped_ < size) throw EOutOfMemory();
    // One unit more than needed, trimmed so that the buffer starts on a unit's boundary.
    void* raw = ::mmap(nullptr, mapped_ + kDrainUnit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
    if (raw == MAP_FAILED) throw EOutOfMemory();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kDrainUnit - 1) & ~(kDrainUnit - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const size_t tail = start + mapped_ + kDrainUnit - (aligned + mapped_);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + mapped_), tail);
    // Only advice: without transparent huge pages the buffer works with small ones.
    ::madvise(reinterpret_cast<void*>(aligned), mapped_, MADV_HUGEPAGE);
    data_ = reinterpret_cast<uint8_t*>(aligned);
}

TDrainedBuffer::~TDrainedBuffer() { ::munmap(data_, mapped_); }

void TDrainedBuffer::Drain(size_t end) noexcept {
    const size_t whole = std::min(end, size_) & ~(kDrainUnit - 1);
    if (whole <= drained_) return;
    ::madvise(data_ + drained_, whole - drained_, MADV_DONTNEED);
    drained_ = whole;
}

}  // namespace kzm
