#pragma once
// A stable sort of (64-bit key, index) pairs by key, for keys that rarely share
// their upper 32 bits (such as the bit patterns of doubles spread over many
// binades): the upper halves are radix-sorted, least significant digit first,
// 8 bits a pass, passes over digits that every key shares skipped; then each
// run of equal upper halves is sorted by the whole key.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TRN {

// Twelve bytes, without the padding of an aligned key: the lists of a million
// points are read and written whole several times.
struct __attribute__((packed, aligned(4))) KeyIndex {
    std::uint64_t key;
    std::int32_t index;
};
static_assert(sizeof(KeyIndex) == 12);

// Equal keys keep their order.
void RadixSortByKey(std::vector<KeyIndex>& items);

// The same over the n items at `items`, with room for n more at `spare`; the
// sorted items end in one of the two, which is returned.
KeyIndex* RadixSortByKey(KeyIndex* items, KeyIndex* spare, std::size_t n);

} // namespace TRN
