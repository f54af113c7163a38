#pragma once
// One synchronous HTTP GET with the add-on's identification header. Reentrant;
// runs on the worker thread as well as the main thread. No event log, no UI.
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Core {

struct HttpResult {
    std::int32_t status = 0; // the HTTP status of the answer; 0 when no answer came
    std::string body;        // raw bytes; empty when no answer or no content
};

// Bodies above this many bytes are refused unless the caller names another cap.
constexpr std::uint64_t kHttpDefaultBodyCap = 64ull * 1024 * 1024;

// GET `url` with one time-out for the connection and the whole request. Sends
// exactly one "User-Agent" header (UserAgent()), follows no redirect (a 3xx comes
// back as it came), verifies the server's certificate and host name against the
// trust store. Any failure, including a body larger than bodyCap, gives status 0
// and an empty body.
HttpResult HttpGet(const GS::UniString& url, std::uint32_t timeoutMs, std::uint64_t bodyCap = kHttpDefaultBodyCap);

// The same GET for a document with a size limit: at most `maxBytes` of the body
// are read; a longer body is cut there and comes back with its status, so that
// the caller's own size check refuses it (an endless answer ends at the cap).
HttpResult HttpGetAtMost(const GS::UniString& url, std::uint32_t timeoutMs, std::uint64_t maxBytes);

// "TALVERO-One/1.2.0.0 (Archicad 30; Windows)".
GS::UniString UserAgent();

// The trusted certificates (a PEM file) for every later HttpGet, for the whole
// process; nullopt returns to the default: the file named by TALVERO_CA_FILE
// when that is set and not empty, else the system's store.
void SetHttpTrustStore(std::optional<std::filesystem::path> pemFile);

} // namespace Core
