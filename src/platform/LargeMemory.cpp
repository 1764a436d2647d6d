#include "platform/LargeMemory.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace kzm {
namespace {

size_t MappedLength(size_t size) {
    const size_t unit = size >= kHugePageBlock ? kHugePageBlock : 4096;
    return (size + unit - 1) & ~(unit - 1);
}

// Blocks a thread has freed, kept for its next requests of the same length: a batch makes the same
// buffers (the reduced picture, the encoded copy and its growth steps) for photograph after
// photograph, and clearing a block that is already mapped costs a fraction of mapping and
// faulting in a new one. A few blocks and a bounded total, so that a thread holds little more than
// one job's buffers; they go when the thread ends.
class TFreedBlocks {
public:
    ~TFreedBlocks() {
        for (const Entry& entry : entries_)
            if (entry.block) ::munmap(entry.block, entry.length);
    }

    void* Take(size_t length) noexcept {
        for (Entry& entry : entries_) {
            if (entry.block && entry.length == length) {
                void* const block = entry.block;
                entry.block = nullptr;
                held_ -= length;
                return block;
            }
        }
        return nullptr;
    }

    // Keeps the block, or unmaps it (or an older one) when the bounds are reached.
    void Keep(void* block, size_t length) noexcept {
        if (length > kMostHeld) {
            ::munmap(block, length);
            return;
        }
        for (;;) {
            Entry* empty = nullptr;
            Entry* oldest = nullptr;
            for (Entry& entry : entries_) {
                if (!entry.block) {
                    if (!empty) empty = &entry;
                } else if (!oldest || entry.age < oldest->age) {
                    oldest = &entry;
                }
            }
            if (empty && held_ + length <= kMostHeld) {
                *empty = {block, length, ++clock_};
                held_ += length;
                return;
            }
            ::munmap(oldest->block, oldest->length);
            held_ -= oldest->length;
            oldest->block = nullptr;
        }
    }

private:
    static constexpr size_t kMostHeld = size_t{48} << 20;
    struct Entry {
        void* block = nullptr;
        size_t length = 0;
        uint64_t age = 0;
    };
    std::array<Entry, 6> entries_{};
    size_t held_ = 0;
    uint64_t clock_ = 0;
};

thread_local TFreedBlocks freedBlocks;

}  // namespace

void* MapLargeBlock(size_t size) noexcept {
    const size_t length = MappedLength(size);
    if (length < size || length > SIZE_MAX - kHugePageBlock) return nullptr;
    if (void* block = freedBlocks.Take(length)) {
        std::memset(block, 0, size);
        return block;
    }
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
    if (block) freedBlocks.Keep(block, MappedLength(size));
}

}  // namespace kzm
