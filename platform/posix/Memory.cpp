#include "platform/Memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace Platform {

void AdviseLargePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (data == nullptr || bytes < kLargePage || begin > UINTPTR_MAX - bytes) {
        return;
    }
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
    if (last > first) {
#ifdef MADV_HUGEPAGE
        // The block stays usable whatever the answer.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
    }
}

} // namespace Platform
