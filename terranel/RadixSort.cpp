#include "terranel/RadixSort.hpp"

#include "platform/Memory.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace TRN {

namespace {

constexpr int kDigitBits = 11; // 2048 buckets: the scattered writes stay in cache
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

bool ByKey(const KeyIndex& a, const KeyIndex& b)
{
    return a.key < b.key;
}

// Stable least-significant-digit passes over the digits at `shifts`; every
// digit's counts come from one reading of the items, and a digit that all
// keys share is skipped.
template <std::size_t kDigits>
void RadixPasses(std::vector<KeyIndex>& items, const std::array<int, kDigits>& shifts)
{
    const std::size_t n = items.size();
    std::vector<std::size_t> counts(kDigits * kBuckets, 0);
    for (const KeyIndex& it : items) {
        for (std::size_t d = 0; d < kDigits; ++d) {
            ++counts[d * kBuckets + ((it.key >> shifts[d]) & (kBuckets - 1))];
        }
    }
    std::vector<KeyIndex> spare;
    Platform::ReserveLarge(spare, n);
    spare.resize(n);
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
        for (const KeyIndex& it : items) {
            spare[c[(it.key >> shifts[d]) & (kBuckets - 1)]++] = it;
        }
        items.swap(spare);
    }
}

} // namespace

void RadixSortByKey(std::vector<KeyIndex>& items)
{
    const std::size_t n = items.size();
    if (n < 2048) {
        std::stable_sort(items.begin(), items.end(), ByKey);
        return;
    }
    // The upper 32 bits of the keys (bits 32 to 63) in three digits.
    RadixPasses<3>(items, {32, 43, 54});
    // Runs that share the upper half, put in order by the whole key.
    constexpr std::size_t kInsertionRun = 32;
    for (std::size_t a = 0; a < n;) {
        const std::uint64_t upper = items[a].key >> 32;
        std::size_t b = a + 1;
        while (b < n && (items[b].key >> 32) == upper) {
            ++b;
        }
        if (b - a > kInsertionRun) {
            std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(a),
                             items.begin() + static_cast<std::ptrdiff_t>(b), ByKey);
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
}

} // namespace TRN
