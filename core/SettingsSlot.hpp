#pragma once
// The one record of a reader's settings: built from its defaults on first use,
// replaced whole by tests.
namespace Core {

template <typename Settings, Settings (*Defaults)()>
Settings& SettingsSlot()
{
    static Settings settings = Defaults();
    return settings;
}

} // namespace Core
