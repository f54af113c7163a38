#pragma once
// The stand-in host: one instance per process, as there is one host
// application. The function table handed to the add-on (FunctionTable.hpp)
// works on it; tests and talvero-host drive it.
#include "host/api/ApiTypes.hpp"
#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallRecord.hpp"
#include "hostsim/EventLoop.hpp"
#include "hostsim/MemoryHandles.hpp"
#include "hostsim/Notifications.hpp"
#include "hostsim/ProjectModel.hpp"
#include "hostsim/Registrations.hpp"
#include "hostsim/ResourceModule.hpp"

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace HostSim {

// Where the host is in its dealings with the add-on. Registration calls are
// accepted only in the entry point that may make them; with no add-on
// session (None) the host accepts them at any time, for tests of single parts.
enum class AddOnPhase { None, CheckEnvironment, RegisterInterface, Initialize, Running, FreeData, Unloaded };
const char* PhaseName(AddOnPhase phase);
// The phase a call of this thread belongs to: the entry point for the host's
// main thread; "another thread" for a call of another (the add-on's worker
// handing back), which belongs to no entry point whatever the main thread runs.
const char* CallPhaseName();

// What the host does with CallFromEventLoop.
enum class HandbackMode {
    Deliver, // accept, and call the command from the event loop
    Refuse,  // answer the refusal code; the call never comes
    Drop,    // accept, and never call
};

// Another add-on the host has loaded, and what its add-on communication test
// answers (0: it has the command; APIERR_MODULCMDNOTSUPPORTED: loaded without
// it; APIERR_MODULCMDVERSNOTSUPPORTED: loaded, another version of it). An
// add-on the host has not loaded answers APIERR_MODULNOTINSTALLED.
struct LoadedAddOn {
    API_ModulID id;
    GSErrCode testAnswer = APIERR_MODULCMDNOTSUPPORTED;
};

// The handle of the add-on's own resource module.
inline constexpr GSResModule kAddOnResModule = 1;

class Host {
public:
    Host(); // installs the host's side of the dialog library
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    CallRecord record;
    ResourceModule resources;
    Registrations registrations;
    Notifications notifications;
    EventLoop loop;
    ProjectModel project;
    MemoryHandles memory; // the memory manager's live blocks

    std::filesystem::path addOnFile;                  // what GetOwnLocation answers
    std::atomic<AddOnPhase> phase = AddOnPhase::None; // read by calls from any thread
    bool echoDebug = false;                           // also write the debug output to stderr
    std::string applicationLanguage = "INT";          // the language code 'APPL' answers
    std::vector<LoadedAddOn> loadedAddOns;            // set by the session, main thread

    // The thread that made the host: its main thread.
    const std::thread::id mainThread = std::this_thread::get_id();

    // The add-on's module id (resource MDID 32500), read when it is loaded.
    std::optional<API_ModulID> AddOnModuleId() const;

    void AppendDebug(const std::string& text);
    std::string DebugText() const;
    void AppendReport(const std::string& text);
    std::string ReportText() const;

    void SetHandback(HandbackMode mode, GSErrCode refuseCode = APIERR_REFUSEDCMD);
    HandbackMode Handback(GSErrCode* refuseCode = nullptr) const;

    // Lines the host writes about what it did on its own (a command it could
    // not deliver, a message nobody handled); talvero-host shows them.
    void Note(const std::string& text);
    std::vector<std::string> Notes() const;

    // The scripted user's next step while a modal dialog is open: false when
    // it has none left (the dialog is then cancelled and the run fails).
    std::function<bool()> modalUser;
    // What the scripted user could not answer (an alert, a file dialog, a modal
    // dialog left open); the session fails on these.
    void UserFailure(const std::string& text);
    std::vector<std::string> UserFailures() const;

    // Answers of the scripted user, taken by dialogs and alerts in order.
    void QueueAnswer(const std::string& kind, const std::string& value);
    std::optional<std::string> TakeAnswer(const std::string& kind);
    std::size_t PendingAnswers() const;

    // Whether the registration call may be made in the current phase.
    bool Allows(AddOnPhase wanted) const { return phase == AddOnPhase::None || phase == wanted; }

private:
    mutable std::mutex mutex_;
    std::string debug_;
    std::string report_;
    HandbackMode handback_ = HandbackMode::Deliver;
    GSErrCode refuseCode_ = APIERR_REFUSEDCMD;
    std::vector<std::string> notes_;
    std::vector<std::string> userFailures_;
    std::deque<std::pair<std::string, std::string>> answers_;
};

Host& TheHost();
// Loads the Unicode library with the host (hostsim/UnicodeLibrary.cpp).
void HoldUnicodeLibrary();
// A fresh host (tests): everything registered, recorded or queued is gone.
void ResetHost();

} // namespace HostSim
