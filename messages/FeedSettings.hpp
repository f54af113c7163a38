#pragma once
// Settings of the feed reader: the feed's key table and the web hosts a message
// link may point to. The built-in values are the defaults; tests put their own in.
#include "core/SignedEnvelope.hpp"

#include <string>
#include <vector>

namespace Messages {

struct FeedSettings {
    Core::EnvelopeKeyList feedKeys;     // `FeedKey` entries: two-character id, Base64 P-256 point
    std::vector<std::string> linkHosts; // `FeedLinkHosts`, in lower case
};

FeedSettings DefaultFeedSettings();

// The settings in force. Set them before any check runs: the worker reads them.
const FeedSettings& CurrentFeedSettings();
void SetFeedSettings(FeedSettings settings);

} // namespace Messages
