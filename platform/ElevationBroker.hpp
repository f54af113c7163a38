#pragma once
// The consent service of this build: a process with the rights to write where
// only administrators may (here: root) runs the elevated programs of one
// ordinary user's processes. Once that user consented, RunElevated hands the
// request (program, parameters, working folder) over the local socket that
// TALVERO_ELEVATION_BROKER names, and waits for the answer: whether the
// program started, then that it ended. The broker serves only peers of the
// user id it was given and runs only cmd.exe of its own system folder, with
// its own environment; a request it refuses is answered as a program that
// could not start.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct BrokeredRequest {
    std::string program;
    std::string parameters;
    std::string workingFolder;
    bool run = false; // false: refused (another user, another program)
};

class ElevationBroker {
public:
    // Listens at `socketPath` (made anew, readable and writable by everyone:
    // the peer check decides) for the processes of user `peerUid`; elevated
    // programs must be `systemFolder`/cmd.exe. Null (and why) when the
    // socket can't be made.
    static std::unique_ptr<ElevationBroker> Start(const std::filesystem::path& socketPath, std::uint32_t peerUid,
                                                  const std::filesystem::path& systemFolder,
                                                  std::string* error = nullptr);
    // Stops listening; an elevated program still running is ended.
    ~ElevationBroker();
    ElevationBroker(const ElevationBroker&) = delete;
    ElevationBroker& operator=(const ElevationBroker&) = delete;

    // Called on the broker's thread before each accepted request's program
    // runs (tests: what happens on disk between the consent and the run).
    void SetBeforeRun(std::function<void(const BrokeredRequest&)> beforeRun);
    // Every request received, in order.
    std::vector<BrokeredRequest> Requests() const;
    const std::filesystem::path& SocketPath() const;

    struct State;

private:
    explicit ElevationBroker(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace Platform
