#pragma once
// The host's HTTP client, as far as the add-on uses it: one blocking GET.
// Implemented by the host (hostsim/http); safe to call from any thread.
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace HostHttp {

struct Options {
    std::uint32_t timeoutMs = 0;           // the whole request; 0: none
    std::uint32_t connectionTimeoutMs = 0; // establishing the connection; 0: the client's default
    bool followRedirects = false;
    // Request headers. Names compare without regard to case; of two entries with
    // the same name the later one is sent, once.
    std::vector<std::pair<GS::UniString, GS::UniString>> headers;
    // A PEM file of the certificates to trust; empty: the system's store. The
    // server's certificate and host name are always verified.
    std::string trustStoreFile;
    // The largest body accepted, in bytes; a longer one ends the transfer as an
    // error, checked while it arrives.
    std::uint64_t bodyCap = std::numeric_limits<std::uint64_t>::max();
    // True: a longer body is cut at the cap instead; the transfer ends there and
    // the answer comes back with its status and the first bodyCap bytes.
    bool cutAtCap = false;
};

struct Result {
    bool answered = false; // false: an error instead of a response (see error)
    std::int32_t status = 0;
    std::string body;  // the body's bytes as received
    std::string error; // what went wrong, for diagnostics
};

// GET `url` (an absolute http or https URL).
Result Get(const GS::UniString& url, const Options& options);

} // namespace HostHttp
