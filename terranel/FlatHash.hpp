#pragma once
// Two small open-addressing hash tables for the triangulation's lookups: a set of
// 64-bit keys that grows, and a fixed-size table of vertex indices whose keys the
// caller derives from the index (so a slot is 4 bytes).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TRN {

inline std::uint64_t MixHash(std::uint64_t k)
{
    k ^= k >> 30;
    k *= 0xbf58476d1ce4e5b9ull;
    k ^= k >> 27;
    k *= 0x94d049bb133111ebull;
    k ^= k >> 31;
    return k;
}

// A set of 64-bit keys; the all-ones key cannot be stored.
class KeySet {
public:
    bool Contains(std::uint64_t key) const
    {
        if (count_ == 0) {
            return false;
        }
        for (std::size_t i = MixHash(key) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == key) {
                return true;
            }
            if (slots_[i] == kEmpty) {
                return false;
            }
        }
    }

    // True when the key was not there before.
    bool Insert(std::uint64_t key)
    {
        if (2 * (count_ + 1) > slots_.size()) {
            Grow();
        }
        for (std::size_t i = MixHash(key) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == key) {
                return false;
            }
            if (slots_[i] == kEmpty) {
                slots_[i] = key;
                ++count_;
                return true;
            }
        }
    }

    std::size_t Size() const { return count_; }

    // Calls visit(key) for every key, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const std::uint64_t k : slots_) {
            if (k != kEmpty) {
                visit(k);
            }
        }
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    void Grow()
    {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 16 : 2 * old.size(), kEmpty);
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (std::uint64_t k : old) {
            if (k != kEmpty) {
                Insert(k);
            }
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// A table of at most `capacity` indices (0 or more), each found by its hash and an
// equality test of the caller's.
class IndexTable {
public:
    explicit IndexTable(std::size_t capacity)
    {
        std::size_t size = 16;
        while (size < 2 * capacity) {
            size *= 2;
        }
        slots_.assign(size, -1);
        mask_ = size - 1;
    }

    // The stored index that `isSame` accepts, or -1 after storing `index`.
    template <class IsSame>
    std::int32_t FindOrInsert(std::uint64_t hash, std::int32_t index, IsSame isSame)
    {
        for (std::size_t i = MixHash(hash) & mask_;; i = (i + 1) & mask_) {
            const std::int32_t s = slots_[i];
            if (s < 0) {
                slots_[i] = index;
                return -1;
            }
            if (isSame(s)) {
                return s;
            }
        }
    }

    // The stored index that `isSame` accepts, or -1.
    template <class IsSame>
    std::int32_t Find(std::uint64_t hash, IsSame isSame) const
    {
        for (std::size_t i = MixHash(hash) & mask_;; i = (i + 1) & mask_) {
            const std::int32_t s = slots_[i];
            if (s < 0 || isSame(s)) {
                return s;
            }
        }
    }

private:
    std::vector<std::int32_t> slots_;
    std::size_t mask_ = 0;
};

} // namespace TRN
