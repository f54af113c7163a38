#include "messages/FeedSettings.hpp"

#include "core/SettingsSlot.hpp"

#include <utility>

namespace Messages {

FeedSettings DefaultFeedSettings()
{
    FeedSettings settings;
    settings.feedKeys = {
        {"m1", "BPaJ9P30RYCYKGwdcjlOqxU8Iuf8cTnf3b+dqstwUoxaBxekOe8qEG9JoMPoBoS/dplCOl8k3q+MBv0NxuxDmx0="},
    };
    settings.linkHosts = {"talvero.ro", "www.talvero.ro", "learn.talvero.ro"};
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
