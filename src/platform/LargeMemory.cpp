#include "platform/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace kzm {
namespace {

size_t MappedLength(size_t size) {
    const size_t unit = size >= kHugePageBlock ? kHugePageBlock : 4096;
    return (size + unit - 1) & ~(unit - 1);
}

}  // namespace

void* MapLargeBlock(size_t size) noexcept {
    const size_t length = MappedLength(size);
    if (length < size || length > SIZE_MAX - kHugePageBlock) return nullptr;
    if (size < kHugePageBlock) {
        void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    // Map one huge page more than needed and trim both ends to a 2 MB boundary.
    void* raw = ::mmap(nullptr, length + kHugePageBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePageBlock - 1) & ~(kHugePageBlock - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const size_t tail = (start + length + kHugePageBlock) - (aligned + length);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Only advice: without transparent huge pages the block still works with small pages.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t size) noexcept {
    if (block) ::munmap(block, MappedLength(size));
}

}  // namespace kzm
