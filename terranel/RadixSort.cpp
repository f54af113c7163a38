#include "terranel/RadixSort.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace TRN {

namespace {

constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::size_t kSmall = 48; // ranges this short are sorted by insertion

bool Before(const KeyIndex& a, const KeyIndex& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; }

void InsertionSort(KeyIndex* items, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const KeyIndex moving = items[i];
        std::size_t j = i;
        for (; j > 0 && Before(moving, items[j - 1]); --j) {
            items[j] = items[j - 1];
        }
        items[j] = moving;
    }
}

// Sorts by (key, index) in place: the items are spread over buckets by the 11
// key bits below the highest bit in which their keys differ (each item moved
// straight to its bucket, following the chain of displaced items), then every
// bucket is sorted the same way on the bits below.
void SortRange(KeyIndex* items, std::size_t n) {
    if (n <= kSmall) {
        InsertionSort(items, n);
        return;
    }
    std::uint64_t differ = 0;
    for (std::size_t i = 1; i < n; ++i) {
        differ |= items[i].key ^ items[0].key;
    }
    if (differ == 0) {
        std::sort(items, items + n, Before); // one key: by index
        return;
    }
    const int top = 63 - std::countl_zero(differ);
    const int shift = std::max(0, top + 1 - kDigitBits);
    const auto digit = [shift](const KeyIndex& it) {
        return static_cast<std::size_t>((it.key >> shift) & (kBuckets - 1));
    };
    std::array<std::size_t, kBuckets> counts{};
    for (std::size_t i = 0; i < n; ++i) {
        ++counts[digit(items[i])];
    }
    std::array<std::size_t, kBuckets> next{}; // where the bucket's next item goes
    std::array<std::size_t, kBuckets> end{};
    std::size_t sum = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        next[b] = sum;
        sum += counts[b];
        end[b] = sum;
    }
    for (std::size_t b = 0; b < kBuckets; ++b) {
        while (next[b] < end[b]) {
            KeyIndex moving = items[next[b]];
            std::size_t d = digit(moving);
            while (d != b) {
                std::swap(moving, items[next[d]++]);
                d = digit(moving);
            }
            items[next[b]++] = moving;
        }
    }
    std::size_t start = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        if (counts[b] > 1) {
            SortRange(items + start, counts[b]);
        }
        start += counts[b];
    }
}

} // namespace

void RadixSortByKey(std::vector<KeyIndex>& items) {
    SortRange(items.data(), items.size());
}

} // namespace TRN
