// The host's HTTP client on Windows, over WinHTTP.
#include "host/http/HttpClient.hpp"

#include "core/Text.hpp"

#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace HostHttp {
namespace {

struct InternetDeleter {
    // unique_ptr calls this only for a non-null handle, so a failed open needs no special case.
    void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

std::wstring Wide(const GS::UniString& text)
{
    // wchar_t is 16 bits on Windows, so the UTF-16 units go across one by one and surrogate pairs
    // stay intact.
    const std::u16string& units = text.Units();
    return std::wstring(units.begin(), units.end());
}

std::wstring Wide(const std::string& utf8)
{
    return Wide(GS::UniString::FromUtf8(utf8));
}

std::string Utf8(const std::wstring& wide)
{
    return GS::UniString(std::u16string(wide.begin(), wide.end())).ToUtf8();
}

// The header block to send: one line per name (compared without regard to
// case), the later entry winning, in the order of first appearance.
std::wstring HeaderBlock(const std::vector<std::pair<GS::UniString, GS::UniString>>& headers)
{
    // A vector searched in turn keeps the order of first appearance. "Accept: a" followed by
    // "ACCEPT: b" leaves "Accept: b": the first spelling with the last value.
    std::vector<std::pair<std::string, std::string>> unique;
    for (const auto& [name, value] : headers) {
        const std::string n = name.ToUtf8();
        const auto same = std::find_if(unique.begin(), unique.end(), [&n](const auto& entry) {
            return Core::AsciiLower(entry.first) == Core::AsciiLower(n);
        });
        if (same != unique.end())
            same->second = value.ToUtf8();
        else
            unique.emplace_back(n, value.ToUtf8());
    }
    std::wstring block;
    for (const auto& [name, value] : unique)
        block += Wide(name + ": " + value) + L"\r\n";
    return block;
}

// Reads the thread's last error, so call it straight after the failed step, before another Windows
// call can change it.
std::string Failure(const char* step)
{
    return std::string(step) + " failed (WinHTTP error " + std::to_string(::GetLastError()) + ")";
}

// The host computer here has no network: only servers on this computer (the
// loopback address) can answer.
bool Loopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host == "[::1]" ||
           (host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos);
}

int TimeoutMs(std::uint32_t ms)
{
    // WinHTTP takes a signed int, so larger values are held at its maximum instead of turning
    // negative: 3000000000 becomes 2147483647. 0 stays 0, which WinHTTP takes as no time-out.
    return ms == 0 ? 0 : static_cast<int>(std::min<std::uint32_t>(ms, 0x7FFFFFFF));
}

} // namespace

// Refuses what it can judge from the URL and options before opening a handle, then sends the
// request and reads the body in pieces. Each failure returns at once with a reason in error;
// answered, status and body are set only at the end, so a body that breaks off is not handed on in
// part.
Result Get(const GS::UniString& url, const Options& options)
{
    Result result;
    const std::wstring wideUrl = Wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A non-zero length with a null pointer asks WinHttpCrackUrl to point into the URL instead of
    // copying. wideUrl must therefore outlive `parts`, and the pieces have no terminator of their
    // own, so they are read by length.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    if (!::WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        result.error = "not an http or https URL";
        return result;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::string hostText = Core::AsciiLower(Utf8(host));
    if (!Loopback(hostText)) {
        result.error = "no network: " + hostText + " can't be reached from this computer";
        return result;
    }
    if (!options.trustStoreFile.empty()) {
        // Trust limited to a file's certificates needs a chain check of our own
        // here; the request is refused rather than sent on the system's trust.
        result.error = "a trust store file is not supported by this HTTP client";
        return result;
    }
    // The extra info holds what follows the path, such as the query: "/a" and "?b=1" make
    // "/a?b=1".
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty())
        target = L"/";

    // The handles are declared parent first, so on return they close in reverse: request,
    // connection, session.
    const Internet session(
        ::WinHttpOpen(L"TALVERO-One", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        result.error = Failure("WinHttpOpen");
        return result;
    }
    const int whole = TimeoutMs(options.timeoutMs);
    // A connection time-out of 0 means none was given, and the whole time-out is used for
    // connecting.
    const int connect = options.connectionTimeoutMs != 0 ? TimeoutMs(options.connectionTimeoutMs) : whole;
    ::WinHttpSetTimeouts(session.get(), whole, connect == 0 ? 60000 : connect, whole, whole);
    const Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const Internet request(connection ? ::WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr,
                                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags)
                                      : nullptr);
    if (!request) {
        result.error = Failure("opening the request");
        return result;
    }
    // Even when redirects are followed, one leading from https to http is not.
    DWORD redirects = options.followRedirects ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                              : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    const std::wstring headers = HeaderBlock(options.headers);
    // WinHTTP's time-outs apply to single steps, so a body arriving in small pieces could outlast
    // them. This deadline is checked before each read and bounds the total; it is ignored when
    // timeoutMs is 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    // A header length of -1 tells WinHTTP to find the length from the terminating null.
    if (!::WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.get(), nullptr)) {
        result.error = Failure("the request");
        return result;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
        status < 100 || status > 599) {
        result.error = "the answer has no valid status (" + std::to_string(status) + ")";
        return result;
    }
    std::string body;
    char buffer[65536];
    for (;;) {
        if (options.timeoutMs != 0 && std::chrono::steady_clock::now() > deadline) {
            result.error = "the request timed out";
            return result;
        }
        DWORD read = 0;
        if (!::WinHttpReadData(request.get(), buffer, sizeof buffer, &read)) {
            result.error = Failure("reading the body");
            return result;
        }
        // A successful read of zero bytes marks the end of the body.
        if (read == 0)
            break;
        // Testing `read` first keeps the subtraction from wrapping below zero. With a cap of 100,
        // 80 bytes held and 20 read still fit; 90 held and 20 read do not, and cutAtCap then keeps
        // 10 of the 20.
        if (read > options.bodyCap || body.size() > options.bodyCap - read) {
            if (!options.cutAtCap) {
                result.error = "the body is larger than the cap";
                return result;
            }
            body.append(buffer, static_cast<std::size_t>(options.bodyCap - body.size()));
            break;
        }
        body.append(buffer, read);
    }
    // A body cut at the cap also arrives here and counts as answered.
    result.answered = true;
    result.status = static_cast<std::int32_t>(status);
    result.body = std::move(body);
    return result;
}

} // namespace HostHttp
