#pragma once
// A sort of (64-bit key, index) pairs by key, equal keys by index, in place (no
// second list of the items): a most-significant-digit radix sort, up to 11 bits
// a level, starting below the bits that all keys of a range share.
#include <cstdint>
#include <vector>

namespace TRN {

struct KeyIndex {
    std::uint64_t key;
    std::int32_t index;
};

// Items with equal keys end in ascending index order.
void RadixSortByKey(std::vector<KeyIndex>& items);

} // namespace TRN
