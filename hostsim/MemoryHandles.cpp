/*
 * Hands out memory blocks as pointers to pointers and keeps each in a mutex-guarded map until it
 * is released. The handle is the map key, so an unknown one is looked up, never dereferenced. The
 * free functions work on the one manager in TheHost() and give each call's result to a CallScope.
 */
#include "hostsim/MemoryHandles.hpp"

#include "hostsim/CallScope.hpp"

#include <string>

namespace HostSim {

MemoryHandles::~MemoryHandles() = default;

GSMemHandle MemoryHandles::Allocate(std::int64_t size, bool /*clear*/)
{
    // A negative size would become a huge count in the cast below.
    if (size < 0)
        return nullptr;
    Block block;
    block.bytes.assign(static_cast<std::size_t>(size), '\0');
    block.master = std::make_unique<char*>(block.bytes.data());
    GSMemHandle handle = block.master.get();
    std::lock_guard lock(mutex_);
    // Moving the block leaves both heap buffers where they are, so the handle and the pointer it
    // holds stay valid.
    blocks_.emplace(handle, std::move(block));
    return handle;
}

bool MemoryHandles::Release(GSMemHandle handle)
{
    std::lock_guard lock(mutex_);
    return blocks_.erase(handle) == 1;
}

std::int64_t MemoryHandles::Size(GSMemHandle handle) const
{
    std::lock_guard lock(mutex_);
    const auto it = blocks_.find(handle);
    return it == blocks_.end() ? -1 : static_cast<std::int64_t>(it->second.bytes.size());
}

std::size_t MemoryHandles::LiveCount() const
{
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

GSMemHandle AllocateHandle(std::int64_t size, bool clear)
{
    CallScope call("AllocateHandle", {std::to_string(size), clear ? "true" : "false"});
    if (call.Injected()) {
        call.Fail();
        return nullptr;
    }
    GSMemHandle handle = TheHost().memory.Allocate(size, clear);
    call.Done(handle == nullptr ? APIERR_MEMFULL : NoError);
    return handle;
}

void KillHandle(GSMemHandle handle)
{
    MemoryHandles& memory = TheHost().memory;
    // The size is read before the release, which erases it.
    CallScope call("KillHandle", {std::to_string(memory.Size(handle))});
    if (!memory.Release(handle)) {
        TheHost().Note("KillHandle: not a live block");
        call.Done(APIERR_BADPARS);
        return;
    }
    call.Done(NoError);
}

std::int64_t GetHandleSize(GSMemHandle handle)
{
    const std::int64_t size = TheHost().memory.Size(handle);
    CallScope call("GetHandleSize", {std::to_string(size)});
    call.Done(size < 0 ? APIERR_BADPARS : NoError);
    // A dead handle's -1 becomes 0, the same answer as for an empty block; only the reported code
    // differs.
    return size < 0 ? 0 : size;
}

} // namespace HostSim
