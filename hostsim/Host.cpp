/*
 * Owns the process's single host and keeps its logs, handback setting and scripted answers.
 * TheHost creates the host on first use and ResetHost replaces it. The private text, settings and
 * queues share one mutex, and the readers return copies, so a caller never holds a reference into
 * guarded data.
 */
#include "hostsim/Host.hpp"

#include "hostsim/DialogHost.hpp"

#include <iostream>
#include <memory>

namespace HostSim {

namespace {
std::unique_ptr<Host> gHost;
}

const char* CallPhaseName()
{
    Host& host = TheHost();
    // The thread is compared first because the phase describes only what the main thread is doing.
    return std::this_thread::get_id() == host.mainThread ? PhaseName(host.phase) : "another thread";
}

const char* PhaseName(AddOnPhase phase)
{
    switch (phase) {
    case AddOnPhase::None: return "none";
    case AddOnPhase::CheckEnvironment: return "CheckEnvironment";
    case AddOnPhase::RegisterInterface: return "RegisterInterface";
    case AddOnPhase::Initialize: return "Initialize";
    case AddOnPhase::Running: return "running";
    case AddOnPhase::FreeData: return "FreeData";
    case AddOnPhase::Unloaded: return "unloaded";
    }
    return "?";
}

Host::Host()
{
    HoldUnicodeLibrary();
    // The host passes itself, since gHost is still empty while the first host is being
    // constructed; calling TheHost() from here would start building another.
    InstallDialogHost(*this);
}

Host::~Host() = default;

std::optional<API_ModulID> Host::AddOnModuleId() const
{
    return resources.ModuleId(32500);
}

void Host::AppendDebug(const std::string& text)
{
    std::lock_guard lock(mutex_);
    debug_ += text;
    // Echoing under the lock keeps stderr in the same order as debug_.
    if (echoDebug)
        std::cerr << text << std::flush;
}

std::string Host::DebugText() const
{
    std::lock_guard lock(mutex_);
    return debug_;
}

void Host::AppendReport(const std::string& text)
{
    std::lock_guard lock(mutex_);
    report_ += text;
    report_ += '\n';
}

std::string Host::ReportText() const
{
    std::lock_guard lock(mutex_);
    return report_;
}

void Host::SetHandback(HandbackMode mode, GSErrCode refuseCode)
{
    std::lock_guard lock(mutex_);
    handback_ = mode;
    refuseCode_ = refuseCode;
}

HandbackMode Host::Handback(GSErrCode* refuseCode) const
{
    std::lock_guard lock(mutex_);
    if (refuseCode != nullptr)
        *refuseCode = refuseCode_;
    return handback_;
}

void Host::Note(const std::string& text)
{
    std::lock_guard lock(mutex_);
    notes_.push_back(text);
}

std::vector<std::string> Host::Notes() const
{
    std::lock_guard lock(mutex_);
    return notes_;
}

void Host::UserFailure(const std::string& text)
{
    // Note takes the same non-recursive mutex, so it has to finish before the lock below.
    Note("the scripted user: " + text);
    std::lock_guard lock(mutex_);
    userFailures_.push_back(text);
}

std::vector<std::string> Host::UserFailures() const
{
    std::lock_guard lock(mutex_);
    return userFailures_;
}

void Host::QueueAnswer(const std::string& kind, const std::string& value)
{
    std::lock_guard lock(mutex_);
    answers_.emplace_back(kind, value);
}

// Takes the oldest answer of this kind and leaves the others in order. With alert=1, file=a,
// alert=2 queued, asking for "file" returns "a" and both alerts remain.
std::optional<std::string> Host::TakeAnswer(const std::string& kind)
{
    std::lock_guard lock(mutex_);
    for (auto it = answers_.begin(); it != answers_.end(); ++it)
        if (it->first == kind) {
            std::string value = std::move(it->second);
            answers_.erase(it);
            return value;
        }
    return std::nullopt;
}

std::size_t Host::PendingAnswers() const
{
    std::lock_guard lock(mutex_);
    return answers_.size();
}

Host& TheHost()
{
    if (!gHost)
        gHost = std::make_unique<Host>();
    return *gHost;
}

void ResetHost()
{
    // The new host is built before the old one is destroyed; references from an earlier TheHost()
    // dangle afterwards.
    gHost = std::make_unique<Host>();
}

} // namespace HostSim
