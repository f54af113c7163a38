#include "platform/Memory.hpp"

namespace Platform {

// Large pages on Windows are taken when a block is allocated (and need a
// privilege), and committed memory is backed at its first touch: neither hint
// has a call that would help an allocated block, so both leave it as it is.
void AdviseLargePages(const void* data, std::size_t bytes)
{
    (void)data;
    (void)bytes;
}

void CommitPages(const void* data, std::size_t bytes)
{
    (void)data;
    (void)bytes;
}

} // namespace Platform
