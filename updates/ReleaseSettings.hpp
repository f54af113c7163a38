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

// The built-in values. As with the feed (TALVERO_FEED_URL, TALVERO_FEED_KEYS),
// a test run of the whole add-on puts its own release road in through the
// environment: TALVERO_RELEASE_SERVER replaces the download server and
// TALVERO_RELEASE_KEYS the key table ("id:base64" entries separated by ","),
// each when set and not empty.
ReleaseSettings DefaultReleaseSettings();

// The settings in force. Set them before any check runs: the worker reads them.
const ReleaseSettings& CurrentReleaseSettings();
void SetReleaseSettings(ReleaseSettings settings);

} // namespace Updates::UpdateCheck
