#pragma once
// Memory for large buffers: decoded photographs and whole JPEG files.
//
// On the virtual machines this runs on, first touching fresh memory can cost more than decoding
// into it: every 4 KB page faults on its own (bench/README.md has the figures). Blocks of 2 MB and
// more are therefore mapped at a 2 MB boundary and asked to be backed by huge pages, which cuts the
// faults 512-fold. Blocks from 64 KB up (the reduced picture, the encoded copy) are mapped with all
// their pages made present at once, in one system call instead of one fault per page. Like calloc,
// the memory starts zeroed. Smaller blocks come from the ordinary heap. A thread keeps a few of the
// blocks it frees (up to 48 MB) and hands them out again, cleared, for requests of the same length.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace kzm {

// The size from which a block is mapped with huge pages.
inline constexpr size_t kHugePageBlock = size_t{2} << 20;
// The size from which a block is mapped rather than taken from the heap.
inline constexpr size_t kLargeBlock = size_t{64} << 10;

// A zeroed block of at least size bytes (size >= kLargeBlock) mapped as told above, or nullptr
// when the mapping fails. Release with FreeLargeBlock and the same size.
void* MapLargeBlock(size_t size) noexcept;
void FreeLargeBlock(void* block, size_t size) noexcept;

// A standard allocator that maps large requests with MapLargeBlock and leaves small ones to
// std::allocator; for containers that may hold a whole photograph.
template <class T>
struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() noexcept = default;
    template <class U>
    TLargeAllocator(const TLargeAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        if (n * sizeof(T) >= kLargeBlock) {
            if (void* block = MapLargeBlock(n * sizeof(T))) return static_cast<T*>(block);
            throw std::bad_alloc();
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) >= kLargeBlock)
            FreeLargeBlock(p, n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const TLargeAllocator<U>&) const noexcept {
        return true;
    }
};

// One block of MapLargeBlock's, owned: for a buffer of known size that is filled as it goes (its
// pages are made present as they are first written), such as a file read a block at a time.
class TLargeBlock {
public:
    // Raises std::bad_alloc when the block cannot be mapped.
    explicit TLargeBlock(size_t size) : size_(size < kLargeBlock ? kLargeBlock : size) {
        data_ = static_cast<uint8_t*>(MapLargeBlock(size_));
        if (data_ == nullptr) throw std::bad_alloc();
    }
    ~TLargeBlock() { FreeLargeBlock(data_, size_); }
    TLargeBlock(const TLargeBlock&) = delete;
    TLargeBlock& operator=(const TLargeBlock&) = delete;
    uint8_t* Data() const { return data_; }

private:
    size_t size_;
    uint8_t* data_;
};

}  // namespace kzm
