#pragma once
// What RunElevated and the elevation broker say to each other over their
// local socket: the request as three fields (program, parameters, working
// folder), each a 4-byte little-endian length and its bytes; the answer one
// byte when the program started or could not, then one when it ended.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace Platform::ElevationWire {

constexpr char kStarted = 'S';
constexpr char kNotStarted = 'F';
constexpr char kEnded = 'E';
constexpr std::uint32_t kMaxField = 64 * 1024;

using Deadline = std::chrono::steady_clock::time_point;

// Waits until `fd` can be read or the deadline passes.
inline bool WaitReadable(int fd, Deadline deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

inline bool ReadExactly(int fd, char* out, std::size_t size, Deadline deadline)
{
    while (size > 0) {
        if (!WaitReadable(fd, deadline))
            return false;
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool WriteField(int fd, const std::string& field)
{
    const auto size = static_cast<std::uint32_t>(field.size());
    const char length[4] = {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                            static_cast<char>((size >> 16) & 0xFF), static_cast<char>((size >> 24) & 0xFF)};
    return field.size() <= kMaxField && WriteAll(fd, length, 4) && WriteAll(fd, field.data(), field.size());
}

inline bool ReadField(int fd, std::string& field, Deadline deadline)
{
    unsigned char length[4] = {};
    if (!ReadExactly(fd, reinterpret_cast<char*>(length), 4, deadline))
        return false;
    const std::uint32_t size = std::uint32_t{length[0]} | (std::uint32_t{length[1]} << 8) |
                               (std::uint32_t{length[2]} << 16) | (std::uint32_t{length[3]} << 24);
    if (size > kMaxField)
        return false;
    field.assign(size, '\0');
    return ReadExactly(fd, field.data(), size, deadline);
}

inline bool WriteByte(int fd, char byte)
{
    return WriteAll(fd, &byte, 1);
}

// The next answer byte, or 0 when none came before the deadline.
inline char ReadByte(int fd, Deadline deadline)
{
    char byte = 0;
    return ReadExactly(fd, &byte, 1, deadline) ? byte : 0;
}

} // namespace Platform::ElevationWire
