#pragma once
// Child processes, started without a window from a Windows-style command line.
// The command line is split by the Windows argument rules (the rules the C
// runtime of the child applies), so quoting done by the add-on is exercised as
// it would be there. The child gets its own environment block when one is
// given: nothing process-wide is changed to hand values to a child, so a job
// thread can start one while other threads read the environment.
//
// The child also finds the command line whole, as it was given, in the
// variable TALVERO_COMMAND_LINE (what a Windows program reads with
// GetCommandLineW; a command interpreter parses it itself).
//
// The child's standard input is empty and its output goes nowhere (no handles
// are inherited), unless the variable TALVERO_CHILD_OUTPUT names a file: then
// its standard output and error are appended to that file, for tests.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// The arguments of a command line by the Windows rules: blanks and tabs part
// arguments outside quotes; 2n backslashes before a quote give n backslashes
// and the quote toggles quoting; 2n+1 give n and a literal quote; "" inside
// quotes gives a literal quote; other backslashes are literal. The first
// argument (the program) ends at the first blank outside quotes, with quotes
// removed and backslashes kept as they stand.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// `argument` quoted so that SplitCommandLine gives it back unchanged (as an
// argument after the first): as it stands when it has no blank, tab, newline or
// quote and is not empty, else between quotes with backslashes doubled before
// a quote and at the end.
std::string QuoteCommandArgument(std::string_view argument);

// A copy of this process's environment as "NAME=value" entries, with each of
// `overrides` set (replacing an entry of the same name, compared without
// regard to case as Windows does) or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides);

struct ProcessStart {
    // The program's full path. When empty, the command line's first argument
    // is the program: a full path, or a bare file name looked for in the
    // system folder only (never in the current folder or along a search path).
    std::string program;
    std::string commandLine;
    // The child's environment, "NAME=value" entries; nullopt: this process's.
    std::optional<std::vector<std::string>> environment;
    // The child's current folder; empty: this process's.
    std::string workingFolder;
};

class ChildProcess {
public:
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    // Lets go of the child; a child still running goes on (and is reaped when
    // it ends), as closing a process handle leaves it running.
    ~ChildProcess();

    // Starts the program; nullopt (and why, in `error`) when it can't be.
    static std::optional<ChildProcess> Start(const ProcessStart& start, std::string* error = nullptr);

    // Waits up to `limit` (zero: only looks) for the child to end; its exit
    // code once it has ended (a child ended by a signal gives 128 + signal).
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // Ends the child at once; its exit code becomes `exitCode`. Nothing when it
    // has ended already.
    void Terminate(int exitCode);
    bool Ended() const;
    std::int64_t Id() const;

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    void LetGo();
    std::unique_ptr<State> state_;
};

// Starts `start`, waits up to `limit` and answers the exit code; a child still
// running then is ended (exit code nullopt), as is a child that can't start.
std::optional<int> RunProcess(const ProcessStart& start, std::chrono::milliseconds limit, std::string* error = nullptr);

std::int64_t CurrentProcessId();

} // namespace Platform
