#pragma once
// The host's memory manager: relocatable blocks handed out as a pointer to the
// block's pointer. The stand-in keeps every live block, so a test sees what the
// add-on forgot to release; releasing a block it never handed out is noted.
#include "host/api/ElementTypes.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace HostSim {

class MemoryHandles {
public:
    MemoryHandles() = default;
    ~MemoryHandles();
    MemoryHandles(const MemoryHandles&) = delete;
    MemoryHandles& operator=(const MemoryHandles&) = delete;

    // A block of `size` bytes (zero-filled when `clear`; the stand-in always
    // clears); null for a negative size.
    GSMemHandle Allocate(std::int64_t size, bool clear);
    // False when `handle` is not a live block of this manager.
    bool Release(GSMemHandle handle);
    // The block's size; -1 when it is not a live block.
    std::int64_t Size(GSMemHandle handle) const;
    std::size_t LiveCount() const;

private:
    struct Block {
        std::unique_ptr<char*> master;
        std::vector<char> bytes;
    };
    mutable std::mutex mutex_;
    std::map<GSMemHandle, Block> blocks_;
};

// The host's entries: "AllocateHandle(size, clear)" answers null when it is
// made to fail; "KillHandle(size)" and "GetHandleSize(size)" (size -1 for a
// handle that is not live).
GSMemHandle AllocateHandle(std::int64_t size, bool clear);
void KillHandle(GSMemHandle handle);
std::int64_t GetHandleSize(GSMemHandle handle);

} // namespace HostSim
