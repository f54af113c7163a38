#pragma once
// A block of working memory that the stages of one computation use in turn,
// each for lists of its own: fresh memory costs a trip into the system for
// every page at its first touch, memory used again costs nothing more. The
// block is committed in one call when it is taken, or lent by a list that
// fills its storage only once the computation is done with the block.
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/Memory.hpp"

namespace TRN {

class WorkingBlock {
public:
    WorkingBlock() = default;
    explicit WorkingBlock(std::size_t bytes)
        : owned_(std::make_unique_for_overwrite<std::byte[]>(bytes == 0 ? 1 : bytes)), bytes_(owned_.get()),
          size_(bytes)
    {
        Platform::PrepareLargeBlock(bytes_, size_);
    }
    // `bytes` of storage that stays its owner's; the owner leaves it alone
    // while the block is in use.
    WorkingBlock(std::byte* lent, std::size_t bytes) : bytes_(lent), size_(bytes) {}

    // Room for `count` values of T at `offset` bytes into the block, left
    // uninitialised; whatever lay there before is given up.
    template <class T>
    T* Place(std::size_t offset, std::size_t count)
    {
        static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
        if (offset % alignof(T) != 0 || offset > size_ || count > (size_ - offset) / sizeof(T)) {
            throw std::length_error("working block too small");
        }
        T* const first = reinterpret_cast<T*>(bytes_ + offset);
        std::uninitialized_default_construct_n(first, count); // starts the values' lifetime; no code
        return std::launder(first);
    }

    std::size_t Size() const { return size_; }

    friend void swap(WorkingBlock& a, WorkingBlock& b) noexcept
    {
        std::swap(a.owned_, b.owned_);
        std::swap(a.bytes_, b.bytes_);
        std::swap(a.size_, b.size_);
    }

private:
    std::unique_ptr<std::byte[]> owned_; // empty when the storage is lent
    std::byte* bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace TRN
