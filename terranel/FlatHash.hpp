#pragma once
// Small open-addressing hash tables for the triangulation's lookups: a set of
// 64-bit keys that grows, a fixed-size table of vertex indices whose keys the
// caller derives from the index (so a slot is 4 bytes), and a set of plan
// positions over it.
#include <bit>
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

// A hash of a plan position in which -0 and +0 are the same position.
inline std::uint64_t PositionHash(double x, double y)
{
    const std::uint64_t hx = std::bit_cast<std::uint64_t>(x == 0.0 ? 0.0 : x);
    const std::uint64_t hy = std::bit_cast<std::uint64_t>(y == 0.0 ? 0.0 : y);
    return hx ^ (hy * 0x9e3779b97f4a7c15ull);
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

// The distinct plan positions among at most `capacity` offered ones, by exact
// comparison of x and y (-0 and +0 are one position).
class PlanPositionSet {
public:
    explicit PlanPositionSet(std::size_t capacity) : table_(capacity) { positions_.reserve(2 * capacity); }

    // True when (x, y) was not there before; at most `capacity` positions.
    bool Insert(double x, double y)
    {
        const auto index = static_cast<std::int32_t>(positions_.size() / 2);
        if (table_.FindOrInsert(PositionHash(x, y), index, Same(x, y)) >= 0) {
            return false;
        }
        positions_.push_back(x);
        positions_.push_back(y);
        return true;
    }

    bool Contains(double x, double y) const { return table_.Find(PositionHash(x, y), Same(x, y)) >= 0; }

    std::size_t Size() const { return positions_.size() / 2; }

private:
    struct SameAs {
        const std::vector<double>& positions;
        double x;
        double y;
        bool operator()(std::int32_t s) const
        {
            const auto at = 2 * static_cast<std::size_t>(s);
            return positions[at] == x && positions[at + 1] == y;
        }
    };
    SameAs Same(double x, double y) const { return {positions_, x, y}; }

    IndexTable table_;
    std::vector<double> positions_;
};

} // namespace TRN
