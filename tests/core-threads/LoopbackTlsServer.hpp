#pragma once
// A small HTTPS server on 127.0.0.1 and an ephemeral port, for tests of the
// add-on's HTTP GET. One thread serves one connection at a time: it completes the
// TLS handshake, reads the request head, records it and writes the reply that the
// test's function gives for it, or holds the connection open without answering.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct TlsReply {
    std::string bytes; // the whole HTTP response: status line, headers, body
    bool hang = false; // true: never answer; wait until the client gives up
};

class LoopbackTlsServer {
public:
    using Answer = std::function<TlsReply(const std::string& requestHead)>;

    LoopbackTlsServer(const std::string& certificateFile, const std::string& keyFile, Answer answer)
        : answer_(std::move(answer))
    {
        std::signal(SIGPIPE, SIG_IGN); // a client that hangs up mid-reply is no crash
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (ctx_ == nullptr || SSL_CTX_use_certificate_chain_file(ctx_, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("the test server could not load " + certificateFile);

        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the test server could not listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LoopbackTlsServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(ctx_);
    }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

    // The heads of the requests read so far (up to and with the empty line).
    std::vector<std::string> Requests() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int Connections() const { return connections_.load(); }

private:
    // Waits up to 50 ms for `fd` to become readable; false on time-out.
    static bool Readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }

    void Serve()
    {
        while (!stop_) {
            if (!Readable(listener_))
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++connections_;
            timeval limit{5, 0}; // a client that stalls the handshake can't block the server for ever
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1)
                Answer1(ssl, fd);
            ERR_clear_error();
            SSL_free(ssl);
            ::close(fd);
        }
    }

    void Answer1(SSL* ssl, int fd)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head);
        }
        const TlsReply reply = answer_(head);
        if (reply.hang) {
            // Until the client closes the connection (or the server stops).
            while (!stop_) {
                if (Readable(fd) && SSL_read(ssl, buffer, sizeof buffer) <= 0)
                    return;
            }
            return;
        }
        std::size_t sent = 0;
        while (sent < reply.bytes.size()) {
            const int chunk = static_cast<int>(std::min<std::size_t>(reply.bytes.size() - sent, 16384));
            const int n = SSL_write(ssl, reply.bytes.data() + sent, chunk);
            if (n <= 0)
                return; // the client hung up
            sent += static_cast<std::size_t>(n);
        }
        SSL_shutdown(ssl);
    }

    Answer answer_;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace TestSupport
