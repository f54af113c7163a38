#pragma once
// A stable sort of (64-bit key, index) pairs by key, for keys that rarely share
// their upper 32 bits (such as the bit patterns of doubles spread over many
// binades): the upper halves are radix-sorted, least significant digit first,
// 11 bits a pass, passes over digits that every key shares skipped; then each
// run of equal upper halves is sorted by the whole key.
#include <cstdint>
#include <vector>

namespace TRN {

struct KeyIndex {
    std::uint64_t key;
    std::int32_t index;
};

// Equal keys keep their order.
void RadixSortByKey(std::vector<KeyIndex>& items);

} // namespace TRN
