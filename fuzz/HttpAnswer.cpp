// HTTP answers on any bytes, as the host's client receives them and hands them
// on: a loopback server sends the bytes as its whole answer to one GET. Checks:
// an answer comes with a status from 100 to 599 and a body within the cap;
// anything else comes back as an error with a text, never as an answer.
#include "host/http/HttpClient.hpp"

#include "FuzzSupport.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using FuzzSupport::Check;

constexpr std::uint64_t kBodyCap = 2048;

std::mutex g_mutex;
std::string g_answer;
int g_port = 0;

// Answers every connection with the current bytes, after reading the request's
// head, then closes it.
void Serve(int listener)
{
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            answer = g_answer;
        }
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        shutdown(connection, SHUT_RDWR);
        close(connection);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    Check(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    Check(listen(listener, 16) == 0);
    socklen_t length = sizeof address;
    Check(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    g_port = ntohs(address.sin_port);
    std::thread(Serve, listener).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_answer.assign(reinterpret_cast<const char*>(data), size);
    }
    HostHttp::Options options;
    options.timeoutMs = 2000;
    options.bodyCap = kBodyCap;
    const std::string url = "http://127.0.0.1:" + std::to_string(g_port) + "/answer";
    const HostHttp::Result result = HostHttp::Get(GS::UniString::FromUtf8(url), options);
    if (result.answered) {
        Check(result.status >= 100 && result.status <= 599);
        Check(result.body.size() <= kBodyCap);
        Check(result.body.size() <= size);
    } else {
        Check(!result.error.empty());
    }
    return 0;
}
