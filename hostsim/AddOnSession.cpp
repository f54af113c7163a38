/*
 * Takes an add-on's entry points through one life cycle, recording each stage in the shared host's
 * phase. Start asks for the type, registers and initializes; Stop, which the destructor also
 * calls, runs FreeData at most once. The library behind the entry points must stay loaded until
 * then.
 */
#include "hostsim/AddOnSession.hpp"

#include "hostsim/Host.hpp"

namespace HostSim {

AddOnSession::AddOnSession(const AddOnExportTable& entries) : entries_(entries) {}

AddOnSession::~AddOnSession()
{
    Stop();
}

bool AddOnSession::Start()
{
    Host& host = TheHost();
    // Once registered, another Start only reports running_, which is false again after Stop.
    if (registered_ || entries_.checkEnvironment == nullptr)
        return running_;
    host.phase = AddOnPhase::CheckEnvironment;
    addOnType_ = entries_.checkEnvironment(&envir_);
    if (addOnType_ != APIAddon_Normal && addOnType_ != APIAddon_Preload) {
        host.phase = AddOnPhase::Unloaded;
        host.Note("CheckEnvironment answered type " + std::to_string(addOnType_) + ": the add-on is not loaded");
        return false;
    }
    host.phase = AddOnPhase::RegisterInterface;
    // Set before the call, so Stop still runs FreeData when RegisterInterface fails; after a
    // refused type it stays false and Stop does nothing.
    registered_ = true;
    registerResult_ = entries_.registerInterface == nullptr ? APIERR_MISSINGCODE : entries_.registerInterface();
    if (registerResult_ != NoError) {
        host.Note("RegisterInterface answered " + std::to_string(registerResult_) + ": Initialize is not called");
        return false;
    }
    host.phase = AddOnPhase::Initialize;
    initializeResult_ = entries_.initialize == nullptr ? APIERR_MISSINGCODE : entries_.initialize();
    // A failing Initialize is only noted; the session still runs.
    if (initializeResult_ != NoError)
        host.Note("Initialize answered " + std::to_string(initializeResult_));
    host.phase = AddOnPhase::Running;
    running_ = true;
    return true;
}

GSErrCode AddOnSession::Stop()
{
    if (!registered_ || freeDataCalled_)
        return NoError;
    Host& host = TheHost();
    host.phase = AddOnPhase::FreeData;
    freeDataCalled_ = true;
    running_ = false;
    const GSErrCode result = entries_.freeData == nullptr ? APIERR_MISSINGCODE : entries_.freeData();
    host.phase = AddOnPhase::Unloaded;
    host.registrations.Clear();
    host.notifications.Clear();
    host.loop.Clear();
    return result;
}

} // namespace HostSim
