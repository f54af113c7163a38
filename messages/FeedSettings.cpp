#include "messages/FeedSettings.hpp"

#include "core/SettingsSlot.hpp"
#include "platform/Environment.hpp"

#include <utility>

namespace Messages {

namespace {

// "id:base64,id:base64" -> the pairs; entries without a ':' are skipped.
Core::EnvelopeKeyList ParseKeyList(const std::string& text)
{
    Core::EnvelopeKeyList keys;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string entry = text.substr(start, end - start);
        if (const std::size_t colon = entry.find(':'); colon != std::string::npos)
            keys.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
        start = end + 1;
    }
    return keys;
}

} // namespace

FeedSettings DefaultFeedSettings()
{
    FeedSettings settings;
    settings.feedUrl = "https://download.talvero.example/download/one/messages.json";
    settings.feedKeys = {
        {"m1", "BPaJ9P30RYCYKGwdcjlOqxU8Iuf8cTnf3b+dqstwUoxaBxekOe8qEG9JoMPoBoS/dplCOl8k3q+MBv0NxuxDmx0="},
    };
    settings.linkHosts = {"talvero.ro", "www.talvero.ro", "learn.talvero.ro"};
    if (const auto url = Platform::GetEnv("TALVERO_FEED_URL"); url && !url->empty())
        settings.feedUrl = *url;
    if (const auto keys = Platform::GetEnv("TALVERO_FEED_KEYS"); keys && !keys->empty())
        settings.feedKeys = ParseKeyList(*keys);
    return settings;
}

const FeedSettings& CurrentFeedSettings()
{
    return Core::SettingsSlot<FeedSettings, DefaultFeedSettings>();
}

void SetFeedSettings(FeedSettings settings)
{
    Core::SettingsSlot<FeedSettings, DefaultFeedSettings>() = std::move(settings);
}

} // namespace Messages
