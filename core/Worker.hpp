#pragma once
// The add-on's one worker thread. A request is a name, a work function (runs on
// the worker thread, in the order posted) and a completion (runs afterwards on
// the main thread). After each work function the worker asks the host to call the
// add-on's own command "TvNr" from its event loop; that handler runs the finished
// completions. When the host refuses, or a finished result has waited 2001 ms,
// the palette's idle handler runs them instead (DrainOnIdle). Times are read from
// the steady clock of platform/ (Platform::SteadyNanoseconds), which tests set.
//
// Work functions make no host calls and never write the event log: they leave
// their results in a record shared with their completion.
#include "host/api/ApiTypes.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace Core {

// The add-on's own command that brings completions back to the main thread.
constexpr std::int32_t kWorkerCommandId = FourCharCode("TvNr");
constexpr std::int32_t kWorkerCommandVersion = 1;

// Queues a request; starts the thread on first use. After MarkWorkerQuitting or
// StopWorker the request is dropped unrun.
void PostWork(std::string name, std::function<void()> work, std::function<void()> done);

// True while a work function runs, a request waits, or a completion waits.
bool WorkerBusy();

// The host's Quit: new requests are dropped and no completion runs any more.
void MarkWorkerQuitting();

// Main thread: runs the finished completions, logging a "done in" line for each.
// `via` names the way back in that line ("event loop", "idle (fallback)").
// A completion that throws is logged ("Worker: completion of <name> threw: ...")
// and the drain goes on with the next one.
void DrainCompleted(const char* via);

// The palette's idle hook: drains via "idle (fallback)" when the first finished
// request's hand-back was refused or it finished 2001 ms ago or more.
void DrainOnIdle();

// The host's handler of "TvNr" version 1: drains via "event loop"; returns 0.
// A call that carries a parameter block is a request for a tool's command and
// goes to the request handler instead (APIERR_BADPARS without one).
GSErrCode OnWorkerCommand(GSHandle params, GSPtr resultData, bool silentMode);
using OwnCommandRequest = GSErrCode (*)(GSHandle params);
void SetOwnCommandRequestHandler(OwnCommandRequest handler);

// RegisterInterface: registers "TvNr" version 1 as a supported service.
GSErrCode RegisterWorkerCommand();
// Initialize: installs OnWorkerCommand; a refusal is logged.
void InstallWorkerCommand();

// FreeData: sets quitting, drops the waiting requests, waits for the running one
// and joins the thread; logs the wait when something was running or waiting.
void StopWorker();

// Tests: stops and joins the thread (as StopWorker, without logging), destroys
// every request and clears quitting, so that the next test starts afresh.
void ResetWorkerForTesting();

} // namespace Core
