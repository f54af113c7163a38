/*
 * Runs programs for another local process that asks over a Unix socket, one connection at a time
 * on a thread of its own. Start binds the socket and launches Loop, which accepts a connection and
 * hands it to Serve; Serve reads three fields, records the request, decides whether to run it and
 * answers in single bytes. The mutex guards the request list and the hook, which the public
 * methods share with that thread. The destructor uses a flag and a pipe to bring the thread to its
 * end before the descriptors are closed.
 */
#include "platform/ElevationBroker.hpp"

#include "platform/Process.hpp"
#include "platform/posix/ElevationWire.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

using namespace std::chrono_literals;

// The uid comes from the kernel, not from anything the peer sends. A failed query counts as a
// mismatch.
bool PeerIs(int fd, std::uint32_t uid)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == uid;
}

std::string Slashes(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

} // namespace

struct ElevationBroker::State {
    std::filesystem::path socketPath;
    std::uint32_t peerUid = 0;
    std::filesystem::path cmd;
    int listener = -1;
    int stopPipe[2] = {-1, -1};
    // Atomic because the destructor sets it while the serving thread reads it without the mutex.
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<BrokeredRequest> requests;
    std::function<void(const BrokeredRequest&)> beforeRun;
    std::thread thread;

    void Serve(int fd);
    void Loop();
};

void ElevationBroker::State::Serve(int fd)
{
    BrokeredRequest request;
    // One deadline covers all three fields together, so a silent peer holds up the only serving
    // thread for about ten seconds at most.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    std::string working;
    if (!ElevationWire::ReadField(fd, request.program, limit) ||
        !ElevationWire::ReadField(fd, request.parameters, limit) || !ElevationWire::ReadField(fd, working, limit))
        return;
    request.workingFolder = working;
    // Both conditions must hold. The path comparison is exact once backslashes are turned, so a
    // different letter case is refused.
    request.run = PeerIs(fd, peerUid) && Slashes(request.program) == cmd.string();
    std::function<void(const BrokeredRequest&)> hook;
    {
        // The hook is copied under the lock and called after it is released, so it may itself call
        // Requests or SetBeforeRun without deadlock. Refused requests are recorded too, with run
        // false.
        const std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
        hook = beforeRun;
    }
    if (!request.run) {
        (void)ElevationWire::WriteByte(fd, ElevationWire::kNotStarted);
        return;
    }
    if (hook)
        hook(request);
    ProcessStart start;
    start.program = cmd.string();
    start.commandLine = QuoteCommandArgument(start.program) + " " + request.parameters;
    start.workingFolder = Slashes(request.workingFolder);
    // The program gets this process's environment, read under the lock that
    // the requester's side takes too, so that a test setting a variable
    // between two requests is seen not to race with that read.
    std::optional<ChildProcess> child;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        child = ChildProcess::Start(start);
    }
    if (!child) {
        (void)ElevationWire::WriteByte(fd, ElevationWire::kNotStarted);
        return;
    }
    (void)ElevationWire::WriteByte(fd, ElevationWire::kStarted);
    // The program runs on when its requester stops waiting, as an elevated
    // process does; only the broker's end ends it.
    while (!child->Wait(50ms)) {
        // Looked at about every 50 ms, which is how long the destructor may wait for a running
        // program to be noticed and killed.
        if (stopping) {
            child->Terminate(1);
            return;
        }
    }
    (void)ElevationWire::WriteByte(fd, ElevationWire::kEnded);
}

void ElevationBroker::State::Loop()
{
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the accept, so a stop wins over a connection that is already waiting.
        if (fds[1].revents != 0 || stopping)
            return;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Serve(fd);
        ::close(fd);
    }
}

std::unique_ptr<ElevationBroker> ElevationBroker::Start(const std::filesystem::path& socketPath, std::uint32_t peerUid,
                                                        const std::filesystem::path& systemFolder, std::string* error)
{
    auto state = std::make_unique<State>();
    state->socketPath = socketPath;
    state->peerUid = peerUid;
    state->cmd = Slashes((systemFolder / "cmd.exe").string());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The terminating zero needs a byte too, so a path exactly as long as sun_path is refused.
    if (path.size() >= sizeof(address.sun_path)) {
        if (error)
            *error = "the socket path is too long";
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    state->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::error_code ec;
    // A socket file left by an earlier run would make bind fail, so it goes first; a missing one
    // is no error.
    std::filesystem::remove(socketPath, ec);
    if (state->listener < 0 || ::bind(state->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(state->listener, 4) != 0 ||
        ::pipe2(state->stopPipe, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("the broker's socket could not be made: ") + std::strerror(errno);
        if (state->listener >= 0)
            ::close(state->listener);
        return nullptr;
    }
    // Moving the unique_ptr into the broker leaves the State at the same address, so the thread's
    // raw pointer stays valid until the destructor has joined it.
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Loop(); });
    return std::unique_ptr<ElevationBroker>(new ElevationBroker(std::move(state)));
}

ElevationBroker::ElevationBroker(std::unique_ptr<State> state) : state_(std::move(state)) {}

ElevationBroker::~ElevationBroker()
{
    state_->stopping = true;
    (void)::write(state_->stopPipe[1], "x", 1);
    // The join comes before the closes, since the thread polls these descriptors until it returns.
    state_->thread.join();
    ::close(state_->listener);
    ::close(state_->stopPipe[0]);
    ::close(state_->stopPipe[1]);
    std::error_code ec;
    std::filesystem::remove(state_->socketPath, ec);
}

void ElevationBroker::SetBeforeRun(std::function<void(const BrokeredRequest&)> beforeRun)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->beforeRun = std::move(beforeRun);
}

std::vector<BrokeredRequest> ElevationBroker::Requests() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

const std::filesystem::path& ElevationBroker::SocketPath() const
{
    // Read without the lock because the path is not changed after Start.
    return state_->socketPath;
}

} // namespace Platform
