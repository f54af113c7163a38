#pragma once
// Settings of the release reader: the table of the maker's release keys. The
// built-in values are the defaults; tests put their own keys in.
#include "core/SignedEnvelope.hpp"

#include <string>

namespace Updates::UpdateCheck {

struct ReleaseSettings {
    Core::EnvelopeKeyList releaseKeys; // `ReleaseKey` entries: two-character id, Base64 P-256 point
    std::string downloadServer = "https://download.talvero.example"; // scheme and host, no "/" at the end
};

ReleaseSettings DefaultReleaseSettings();

// The settings in force. Set them before any check runs: the worker reads them.
const ReleaseSettings& CurrentReleaseSettings();
void SetReleaseSettings(ReleaseSettings settings);

} // namespace Updates::UpdateCheck
