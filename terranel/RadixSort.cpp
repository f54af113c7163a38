#include "terranel/RadixSort.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace TRN {

namespace {

constexpr int kMaxDigitBits = 11;
constexpr std::size_t kMaxBuckets = std::size_t{1} << kMaxDigitBits;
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

// Sorts by (key, index) in place: the items are spread over buckets by the key
// bits below the highest bit in which their keys differ (up to 11 of them, about
// an eighth as many buckets as items; each item moved straight to its bucket,
// following the chain of displaced items), then every bucket is sorted the same
// way on the bits below.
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
    const int digitBits = std::clamp(static_cast<int>(std::bit_width(n)) - 3, 4, kMaxDigitBits);
    const std::size_t buckets = std::size_t{1} << digitBits;
    const int top = 63 - std::countl_zero(differ);
    const int shift = std::max(0, top + 1 - digitBits);
    const auto digit = [shift, buckets](const KeyIndex& it) {
        return static_cast<std::size_t>((it.key >> shift) & (buckets - 1));
    };
    std::array<std::size_t, kMaxBuckets> counts; // the first `buckets` of each are used
    std::array<std::size_t, kMaxBuckets> next;   // where the bucket's next item goes
    std::array<std::size_t, kMaxBuckets> end;
    std::fill_n(counts.begin(), buckets, std::size_t{0});
    for (std::size_t i = 0; i < n; ++i) {
        ++counts[digit(items[i])];
    }
    std::size_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        next[b] = sum;
        sum += counts[b];
        end[b] = sum;
    }
    for (std::size_t b = 0; b < buckets; ++b) {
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
    for (std::size_t b = 0; b < buckets; ++b) {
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
