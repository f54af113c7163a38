/*
 * Sends a GET through the host's HTTP client and reduces the answer to a status and a body.
 * HttpGet and HttpGetAtMost differ only in what they ask for at the cap: refuse the body or cut
 * it. The trust store is looked up anew for each request, so a change applies from the next one.
 * Its override is shared between threads, and the mutex is held just to copy or replace it.
 */
#include "core/Http.hpp"

#include "core/BuildFacts.hpp"
#include "host/http/HttpClient.hpp"
#include "platform/Environment.hpp"

#include <mutex>

namespace Core {
namespace {

std::mutex gTrustMutex;
std::optional<std::filesystem::path> gTrustStore; // guarded by gTrustMutex

// The PEM file of trusted certificates as UTF-8 text; empty: the system's store.
std::string TrustStoreFile()
{
    {
        const std::lock_guard<std::mutex> lock(gTrustMutex);
        // An override wins even as an empty path, and TALVERO_CA_FILE is then not read.
        if (gTrustStore)
            return gTrustStore->string();
    }
    return Platform::GetEnv("TALVERO_CA_FILE").value_or(std::string());
}

} // namespace

GS::UniString UserAgent()
{
    return GS::UniString::FromUtf8("TALVERO-One/") + VersionText() + GS::UniString::FromUtf8(" (Archicad ") +
           GS::UniString::FromUtf8(std::to_string(HostMajorVersion())) + GS::UniString::FromUtf8("; Windows)");
}

void SetHttpTrustStore(std::optional<std::filesystem::path> pemFile)
{
    const std::lock_guard<std::mutex> lock(gTrustMutex);
    gTrustStore = std::move(pemFile);
}

namespace {

HttpResult Get(const GS::UniString& url, std::uint32_t timeoutMs, std::uint64_t bodyCap, bool cutAtCap)
{
    HostHttp::Options options;
    options.timeoutMs = timeoutMs;
    options.connectionTimeoutMs = timeoutMs;
    options.followRedirects = false;
    options.headers.emplace_back(GS::UniString::FromUtf8("User-Agent"), UserAgent());
    options.trustStoreFile = TrustStoreFile();
    options.bodyCap = bodyCap;
    options.cutAtCap = cutAtCap;

    HostHttp::Result answer = HostHttp::Get(url, options);
    // The host's result is dropped whole here, so no status or partial body can come back with a
    // failure.
    if (!answer.answered)
        return {};
    return {answer.status, std::move(answer.body)};
}

} // namespace

HttpResult HttpGet(const GS::UniString& url, std::uint32_t timeoutMs, std::uint64_t bodyCap)
{
    return Get(url, timeoutMs, bodyCap, false);
}

HttpResult HttpGetAtMost(const GS::UniString& url, std::uint32_t timeoutMs, std::uint64_t maxBytes)
{
    return Get(url, timeoutMs, maxBytes, true);
}

} // namespace Core
