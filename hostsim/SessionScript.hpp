#pragma once
// Session scripts: what a user does with the host while the add-on runs, one
// command a line. talvero-host plays them; the help text below is the format.
#include "host/api/Export.hpp"
#include "hostsim/AddOnSession.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HostSim {

extern const char* const kSessionScriptFormat;

struct SessionStep {
    int line = 0;
    std::string verb;
    std::vector<std::string> args; // the words after the verb
    std::string rest;              // everything after the verb, as written
};

struct SessionScript {
    std::vector<SessionStep> steps;
    // Checks every line; nullopt with "line N: reason" in `error` on the first bad one.
    static std::optional<SessionScript> Parse(std::string_view text, std::string* error);
};

class SessionPlayer {
public:
    // `eventLog` is the add-on's event log, read by expect-log.
    SessionPlayer(const AddOnExportTable& entries, std::filesystem::path eventLog);

    // Plays every step. The add-on starts at "start", or before the first step
    // that needs it, and stops at "stop" or after the last step. False when an
    // expectation failed or a step could not be carried out.
    bool Play(const SessionScript& script);

    // Where snapshots go; without one, snapshot steps fail.
    void SetOutputFolder(std::filesystem::path folder) { outputFolder_ = std::move(folder); }
    // Relative paths in "answer file" lines are taken from this folder (the
    // script's own), unless the file is only found from the current folder.
    void SetScriptFolder(std::filesystem::path folder) { scriptFolder_ = std::move(folder); }

    // One line per step and per thing the host did on its own.
    const std::vector<std::string>& Transcript() const { return transcript_; }
    const std::vector<std::string>& Failures() const { return failures_; }
    const AddOnSession& Session() const { return session_; }

private:
    void Run(const SessionStep& step);
    // The steps of one kind each: false when the step's verb is not of the kind.
    bool RunEventStep(const SessionStep& step, const std::string& echo);
    bool RunWaitStep(const SessionStep& step, const std::string& echo);
    bool RunSetupStep(const SessionStep& step, const std::string& echo);
    bool RunExpectStep(const SessionStep& step, const std::string& echo);
    void EnsureStarted();
    void Stop();
    void Say(const std::string& text);
    void Fail(const SessionStep& step, const std::string& why);
    // Whether a line of the add-on's event log contains `text`.
    bool EventLogHas(const std::string& text) const;
    void TakeHostNotes();
    void RunStep(const SessionStep& step);
    // The scripted user's next step while a modal dialog runs; false at the end.
    bool StepInsideModal();
    // Each new failure of the scripted user fails `step` (or the run, when null).
    void TakeUserFailures(const SessionStep* step);
    // A file or folder answer ("a | b" for several files) with each relative
    // path taken from the script's folder, or from the current one when the
    // path is only there.
    std::string AnswerPaths(const std::string& value) const;

    AddOnSession session_;
    std::filesystem::path eventLog_;
    bool started_ = false;
    bool stopped_ = false;
    std::size_t notesSeen_ = 0;
    std::size_t userFailuresSeen_ = 0;
    const SessionScript* script_ = nullptr;
    std::size_t next_ = 0;
    std::filesystem::path outputFolder_;
    std::filesystem::path scriptFolder_;
    std::vector<std::string> transcript_;
    std::vector<std::string> failures_;
};

} // namespace HostSim
