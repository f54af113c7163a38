#pragma once
// Hints about large blocks of memory.
#include <cstddef>

namespace Platform {

// Asks the system to back the whole large pages (2 MiB) inside the block with
// large pages, for a block that is about to be filled and then read in no
// particular order: fewer first-touch faults and address-translation misses.
// Only a hint: nothing changes where the system does not take it, and blocks
// shorter than a large page are left as they are.
void AdviseLargePages(const void* data, std::size_t bytes);

} // namespace Platform
