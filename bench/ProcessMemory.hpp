#pragma once
// What the benchmarks ask of the process's memory: how many fresh pages it
// has touched so far, and a C library that keeps what a run frees for the
// next one.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <limits>

namespace BenchMemory {

// The minor page faults of this process so far: pages touched for the first time.
inline std::int64_t MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Freed memory stays with the process: no block of up to 32 MB is mapped on
// its own, and the heap is never trimmed. After a first run, the runs that
// follow touch no fresh page.
inline void KeepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

} // namespace BenchMemory
