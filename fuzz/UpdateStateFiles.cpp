// The readers of the updater's state files on any bytes: update-check.json and
// the last-swap line. Checks: a cache is taken only for its own manifest URL,
// and a last-swap record is either empty or holds the fields of its line.
#include "updates/UpdateCheck.hpp"
#include "updates/Updater.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Updates::UpdateCheck::CacheContents cache;
    const std::string url = "https://download.talvero.example/download/one/manifest.json";
    if (Updates::UpdateCheck::ParseUpdateCheckCache(text, url, cache))
        Check(text.find("manifest.json") != std::string_view::npos);

    const Updates::LastSwap swap = Updates::ParseLastSwap(text);
    Check(!swap.fresh);
    Check(swap.done == swap.ok);
    if (swap.ok)
        Check(text.starts_with("self|") || text.starts_with("admin|"));
    if (!swap.from.empty() || !swap.to.empty())
        Check(text.find('|') != std::string_view::npos);
    return 0;
}
