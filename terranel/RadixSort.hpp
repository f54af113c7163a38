#pragma once
// A stable sort of (64-bit key, index) pairs by key: least significant digit
// first, 11 bits a pass, passes over digits that every key shares skipped.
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
