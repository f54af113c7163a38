#include "terranel/RadixSort.hpp"

#include "platform/Memory.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace TRN {

namespace {

// 256 buckets: the scattered writes of a pass go to few enough places at once
// that their lines and pages stay in the caches, with normal pages as well.
constexpr int kDigitBits = 8;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

bool ByKey(const KeyIndex& a, const KeyIndex& b)
{
    return a.key < b.key;
}

// Stable least-significant-digit passes over the digits at `shifts`, back and
// forth between `items` and `spare`; every digit's counts come from one
// reading of the items, and a digit that all keys share is skipped. Gives the
// one of the two that holds the sorted items.
template <std::size_t kDigits>
KeyIndex* RadixPasses(KeyIndex* items, KeyIndex* spare, std::size_t n, const std::array<int, kDigits>& shifts)
{
    std::vector<std::size_t> counts(kDigits * kBuckets, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = items[i].key;
        for (std::size_t d = 0; d < kDigits; ++d) {
            ++counts[d * kBuckets + ((key >> shifts[d]) & (kBuckets - 1))];
        }
    }
    for (std::size_t d = 0; d < kDigits; ++d) {
        std::size_t* c = counts.data() + d * kBuckets;
        if (c[(items[0].key >> shifts[d]) & (kBuckets - 1)] == n) {
            continue; // every key has this digit: the pass would change nothing
        }
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::size_t here = c[b];
            c[b] = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const KeyIndex it = items[i];
            spare[c[(it.key >> shifts[d]) & (kBuckets - 1)]++] = it;
        }
        std::swap(items, spare);
    }
    return items;
}

} // namespace

KeyIndex* RadixSortByKey(KeyIndex* items, KeyIndex* spare, std::size_t n)
{
    if (n < 2048) {
        std::stable_sort(items, items + n, ByKey);
        return items;
    }
    // The upper 32 bits of the keys (bits 32 to 63) in four digits.
    items = RadixPasses<4>(items, spare, n, {32, 40, 48, 56});
    // Runs that share the upper half, put in order by the whole key.
    constexpr std::size_t kInsertionRun = 32;
    for (std::size_t a = 0; a < n;) {
        const std::uint64_t upper = items[a].key >> 32;
        std::size_t b = a + 1;
        while (b < n && (items[b].key >> 32) == upper) {
            ++b;
        }
        if (b - a > kInsertionRun) {
            std::stable_sort(items + a, items + b, ByKey);
        } else {
            for (std::size_t i = a + 1; i < b; ++i) {
                const KeyIndex moving = items[i];
                std::size_t j = i;
                for (; j > a && items[j - 1].key > moving.key; --j) {
                    items[j] = items[j - 1];
                }
                items[j] = moving;
            }
        }
        a = b;
    }
    return items;
}

void RadixSortByKey(std::vector<KeyIndex>& items)
{
    std::vector<KeyIndex> spare;
    if (items.size() >= 2048) {
        Platform::ReserveLarge(spare, items.size());
        spare.resize(items.size());
    }
    if (RadixSortByKey(items.data(), spare.data(), items.size()) != items.data()) {
        items.swap(spare);
    }
}

} // namespace TRN
