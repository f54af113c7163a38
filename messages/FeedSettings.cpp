/*
 * Builds the feed settings from built-in values and the environment, and holds the ones in force
 * in a slot that CurrentFeedSettings reads and SetFeedSettings replaces.
 */
#include "messages/FeedSettings.hpp"

#include "core/SettingsSlot.hpp"
#include "platform/Environment.hpp"

#include <utility>

namespace Messages {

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
    // Replaces the whole table: the built-in key is not kept beside the given ones.
    if (const auto keys = Platform::GetEnv("TALVERO_FEED_KEYS"); keys && !keys->empty())
        settings.feedKeys = Core::ParseEnvelopeKeyList(*keys);
    return settings;
}

const FeedSettings& CurrentFeedSettings()
{
    return Core::SettingsSlot<FeedSettings, DefaultFeedSettings>();
}

void SetFeedSettings(FeedSettings settings)
{
    // Needs the same template arguments as CurrentFeedSettings, or a different slot would be set.
    Core::SettingsSlot<FeedSettings, DefaultFeedSettings>() = std::move(settings);
}

} // namespace Messages
