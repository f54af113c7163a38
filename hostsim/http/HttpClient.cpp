#include "host/http/HttpClient.hpp"

#include "core/Text.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

namespace HostHttp {
namespace {

void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The header lines to send: one per name (compared without regard to case), the
// later entry winning, in the order of first appearance.
std::vector<std::string> HeaderLines(const std::vector<std::pair<GS::UniString, GS::UniString>>& headers)
{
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
    std::vector<std::string> lines;
    for (const auto& [name, value] : unique)
        lines.push_back(value.empty() ? name + ";" : name + ": " + value); // "Name;" sends an empty value
    return lines;
}

struct Receiver {
    std::string body;
    std::uint64_t cap = 0;
    bool cut = false; // keep the bytes up to the cap when more come
    bool overCap = false;
};

std::size_t OnBodyBytes(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* receiver = static_cast<Receiver*>(user);
    const std::size_t n = size * count;
    if (n > receiver->cap || receiver->body.size() > receiver->cap - n) {
        receiver->overCap = true;
        if (receiver->cut)
            receiver->body.append(data, static_cast<std::size_t>(receiver->cap - receiver->body.size()));
        return 0; // ends the transfer with an error
    }
    receiver->body.append(data, n);
    return n;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

long Milliseconds(std::uint32_t ms)
{
    return static_cast<long>(ms);
}

// The host computer here has no network: only servers on this computer (the
// loopback address) can answer. The host of `url`, in lower case, when it is
// another one; empty when the request may go out (or the URL is left for the
// transfer itself to refuse).
std::string UnreachableHost(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return {};
    std::string host;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr)
        host = Core::AsciiLower(part);
    curl_free(part);
    curl_url_cleanup(parsed);
    const bool loopback = host == "localhost" || host == "[::1]" ||
                          (host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos);
    return host.empty() || loopback ? std::string() : host;
}

} // namespace

Result Get(const GS::UniString& url, const Options& options)
{
    GlobalInitOnce();
    Result result;
    const std::string urlText = url.ToUtf8();
    // At once, without a name lookup: a request that can't be answered must
    // not hold the add-on's one worker until its time-out.
    if (const std::string host = UnreachableHost(urlText); !host.empty()) {
        result.error = "no network: " + host + " can't be reached from this computer";
        return result;
    }
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.error = "the HTTP client could not start";
        return result;
    }
    CURL* h = easy.get();

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const std::string& line : HeaderLines(options.headers)) {
        curl_slist* grown = curl_slist_append(headerList.get(), line.c_str());
        if (grown == nullptr) {
            result.error = "out of memory for the request headers";
            return result;
        }
        (void)headerList.release();
        headerList.reset(grown);
    }

    Receiver receiver;
    receiver.cap = options.bodyCap;
    receiver.cut = options.cutAtCap;
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlText.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, Milliseconds(options.timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(options.connectionTimeoutMs));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.trustStoreFile.empty()) {
        // Only the named certificates: no system folder of certificates besides.
        curl_easy_setopt(h, CURLOPT_CAINFO, options.trustStoreFile.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (!options.cutAtCap && options.bodyCap <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.bodyCap));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &receiver);

    const CURLcode code = curl_easy_perform(h);
    const bool cut = code == CURLE_WRITE_ERROR && receiver.cut && receiver.overCap;
    if (code != CURLE_OK && !cut) {
        result.error = receiver.overCap ? "the body is larger than the cap"
                                        : std::string(curl_easy_strerror(code)) + ": " + errorText;
        return result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 599) {
        // A status line the transfer got through without a valid status ("HTTP/2 22")
        // is no answer: handed on, it would look like one.
        result.error = "the answer has no valid status (" + std::to_string(status) + ")";
        return result;
    }
    result.answered = true;
    result.status = static_cast<std::int32_t>(status);
    result.body = std::move(receiver.body);
    return result;
}

} // namespace HostHttp
