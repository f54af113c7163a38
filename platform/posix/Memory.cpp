#include "platform/Memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Platform {

namespace {

// Gives `advice` for the whole units of `unit` bytes (a power of two) inside
// the block; nothing for a block too short to hold one, or one whose length
// would run past the end of the address space. The block stays usable
// whatever the answer.
void AdviseWholeUnits(const void* data, std::size_t bytes, std::uintptr_t unit, int advice)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (data == nullptr || unit == 0 || bytes < unit || begin > UINTPTR_MAX - bytes) {
        return;
    }
    const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
    const std::uintptr_t last = (begin + bytes) & ~(unit - 1);
    if (last > first) {
        (void)madvise(reinterpret_cast<void*>(first), last - first, advice);
    }
}

} // namespace

void AdviseLargePages(const void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    AdviseWholeUnits(data, bytes, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void CommitPages(const void* data, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // Older systems refuse the request; the pages then come on first write.
    AdviseWholeUnits(data, bytes, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace Platform
