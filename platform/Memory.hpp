#pragma once
// Hints about large blocks of memory.
#include <cstddef>
#include <vector>

namespace Platform {

// Asks the system to back the whole large pages (2 MiB) inside the block with
// large pages, for a block that is about to be filled and then read in no
// particular order: fewer first-touch faults and address-translation misses.
// Only a hint: nothing changes where the system does not take it, and blocks
// shorter than a large page are left as they are.
void AdviseLargePages(const void* data, std::size_t bytes);

// Has the system back the whole pages inside the block with memory at once,
// for a block that is about to be filled: one call in place of a fault at the
// first write to every page, which costs a trip into the system each (dear on
// a virtual machine). Only a hint as well: the block keeps its contents, and
// nothing changes where the system does not offer it.
void CommitPages(const void* data, std::size_t bytes);

// Both hints above, for a newly taken block about to be filled.
inline void PrepareLargeBlock(const void* data, std::size_t bytes)
{
    AdviseLargePages(data, bytes);
    CommitPages(data, bytes);
}

// Makes room for `count` elements in a list and prepares a newly taken block,
// before the list is filled.
template <class T>
void ReserveLarge(std::vector<T>& list, std::size_t count)
{
    if (count > list.capacity()) {
        list.reserve(count);
        PrepareLargeBlock(list.data(), list.capacity() * sizeof(T));
    }
}

} // namespace Platform
