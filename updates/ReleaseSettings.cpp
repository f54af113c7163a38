/*
 * Holds the release reader's settings in one SettingsSlot instance that the getter and the setter
 * share, with DefaultReleaseSettings giving the built-in values and applying the environment on
 * top.
 */
#include "updates/ReleaseSettings.hpp"

#include "core/SettingsSlot.hpp"
#include "platform/Environment.hpp"

#include <utility>

namespace Updates::UpdateCheck {

ReleaseSettings DefaultReleaseSettings()
{
    ReleaseSettings settings;
    settings.releaseKeys = {
        {"r1", "BHWUK4ZSn8uliJHjEJarFWO88uJSH+Uu6SJJBRaeeWL+nALwYpyxBQH+s7oofAKv8lG4vnnh3d1XIXI9rFwuC1c="},
        {"r2", "BG6B7YbauhoJGgfTJ8blqVGUqD3TnIEDxNrWy8hfe0eRQhWiZQOc+OjDJ4GX5VOkrplbfou6hgMfYTeoc0ppC9k="},
    };
    if (const auto server = Platform::GetEnv("TALVERO_RELEASE_SERVER"); server && !server->empty())
        settings.downloadServer = *server;
    // The parsed list takes the place of the whole table rather than adding to it, so r1 and r2
    // stay known only if the variable lists them too.
    if (const auto keys = Platform::GetEnv("TALVERO_RELEASE_KEYS"); keys && !keys->empty())
        settings.releaseKeys = Core::ParseEnvelopeKeyList(*keys);
    return settings;
}

const ReleaseSettings& CurrentReleaseSettings()
{
    return Core::SettingsSlot<ReleaseSettings, DefaultReleaseSettings>();
}

void SetReleaseSettings(ReleaseSettings settings)
{
    Core::SettingsSlot<ReleaseSettings, DefaultReleaseSettings>() = std::move(settings);
}

} // namespace Updates::UpdateCheck
