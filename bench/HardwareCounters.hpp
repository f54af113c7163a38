/*
 * Opens one kernel counter per event on construction, zeroes and enables them in Start, then
 * disables and reads them in Stop, so the measured code runs between those two calls. A counter
 * that failed to open keeps a negative descriptor, which the later steps skip. One index ties
 * together the names, events, descriptors and results.
 */
#pragma once
// Hardware counts of this thread, where the machine offers them (a virtual
// machine often offers none): cycles, instructions, last-level cache misses
// and data TLB read misses, counted together.
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace BenchHardware {

class HardwareCounters {
public:
    static constexpr int kCount = 4;
    static constexpr const char* kNames[kCount] = {"cycles", "instructions", "LLC misses", "dTLB misses"};

    HardwareCounters()
    {
        // Same order as kNames. The cache event packs cache, operation and result into successive
        // bytes: 3 | 0 << 8 | 1 << 16 = 0x10003.
        const std::pair<std::uint32_t, std::uint64_t> events[kCount] = {
            {PERF_TYPE_HARDWARE, PERF_COUNT_HW_CPU_CYCLES},
            {PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS},
            {PERF_TYPE_HARDWARE, PERF_COUNT_HW_CACHE_MISSES},
            {PERF_TYPE_HW_CACHE,
             PERF_COUNT_HW_CACHE_DTLB | (PERF_COUNT_HW_CACHE_OP_READ << 8) | (PERF_COUNT_HW_CACHE_RESULT_MISS << 16)},
        };
        for (int k = 0; k < kCount; ++k) {
            perf_event_attr attr{};
            attr.size = sizeof(attr);
            attr.type = events[k].first;
            attr.config = events[k].second;
            attr.disabled = 1;
            attr.exclude_kernel = 1;
            attr.exclude_hv = 1;
            // Pid 0 with cpu -1 follows the calling thread on whichever processor it runs; group
            // -1 keeps the counters separate, so one can fail while others open.
            fd_[k] = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
            // Only the first failure's reason is kept, so WhyNot can hold text even when Any is
            // true.
            if (fd_[k] < 0 && why_.empty()) {
                why_ = std::strerror(errno);
            }
        }
    }
    ~HardwareCounters()
    {
        for (const int fd : fd_) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    bool Any() const
    {
        return std::any_of(std::begin(fd_), std::end(fd_), [](int fd) { return fd >= 0; });
    }
    const std::string& WhyNot() const { return why_; }
    void Start()
    {
        for (const int fd : fd_) {
            if (fd >= 0) {
                ioctl(fd, PERF_EVENT_IOC_RESET, 0);
                ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
            }
        }
    }
    // The counts since Start; -1 for a count the machine does not offer.
    std::array<double, kCount> Stop()
    {
        std::array<double, kCount> out{};
        for (int k = 0; k < kCount; ++k) {
            // Stays -1 if the read fails too, which keeps a missing count distinct from a real 0.
            out[static_cast<std::size_t>(k)] = -1.0;
            if (fd_[k] >= 0) {
                ioctl(fd_[k], PERF_EVENT_IOC_DISABLE, 0);
                std::uint64_t value = 0;
                if (read(fd_[k], &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value))) {
                    out[static_cast<std::size_t>(k)] = static_cast<double>(value);
                }
            }
        }
        return out;
    }

private:
    int fd_[kCount] = {-1, -1, -1, -1};
    std::string why_;
};

} // namespace BenchHardware
