#pragma once
// Settings of the feed reader: where the feed is fetched, the feed's key table
// and the web hosts a message link may point to. The built-in values are the
// defaults; tests put their own in.
#include "core/SignedEnvelope.hpp"

#include <string>
#include <vector>

namespace Messages {

struct FeedSettings {
    std::string feedUrl;                // the feed on the maker's download server
    Core::EnvelopeKeyList feedKeys;     // `FeedKey` entries: two-character id, Base64 P-256 point
    std::vector<std::string> linkHosts; // `FeedLinkHosts`, in lower case
};

// The built-in values. As with the HTTP trust store (TALVERO_CA_FILE), a test
// run of the whole add-on puts its own feed in through the environment:
// TALVERO_FEED_URL replaces the feed URL and TALVERO_FEED_KEYS the key table
// ("id:base64" entries separated by ","), each when set and not empty.
FeedSettings DefaultFeedSettings();

// The settings in force. Set them before any check runs: the worker reads them.
const FeedSettings& CurrentFeedSettings();
void SetFeedSettings(FeedSettings settings);

} // namespace Messages
