#include "terranel/RadixSort.hpp"

#include <algorithm>
#include <cstddef>

namespace TRN {

void RadixSortByKey(std::vector<KeyIndex>& items) {
    const std::size_t n = items.size();
    if (n < 2048) {
        std::stable_sort(items.begin(), items.end(),
                         [](const KeyIndex& a, const KeyIndex& b) { return a.key < b.key; });
        return;
    }
    constexpr int kDigitBits = 11; // 2048 buckets: the scattered writes stay in cache
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    std::vector<KeyIndex> spare(n);
    std::vector<std::size_t> counts(kBuckets);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(counts.begin(), counts.end(), std::size_t{0});
        for (const KeyIndex& it : items) {
            ++counts[(it.key >> shift) & (kBuckets - 1)];
        }
        if (counts[(items[0].key >> shift) & (kBuckets - 1)] == n) {
            continue; // every key has this digit: the pass would change nothing
        }
        std::size_t sum = 0;
        for (std::size_t& c : counts) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (const KeyIndex& it : items) {
            spare[counts[(it.key >> shift) & (kBuckets - 1)]++] = it;
        }
        items.swap(spare);
    }
}

} // namespace TRN
