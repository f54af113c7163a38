#pragma once
// What the user did with the notifications (read, dismissed, the offers switch),
// kept in messages-state.json, which every Archicad on the computer shares; and
// which messages this computer shows, in which order and language. Main thread.
#include "messages/Feed.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Messages {

using TimeMap = std::map<std::string, std::int64_t>; // id -> seconds since 1970 (UTC)

struct MessageState {
    TimeMap read;
    TimeMap dismissed;
    bool showOffers = true;
    std::int64_t offersAt = 0;
};

struct AudienceContext {
    std::int64_t now = 0;
    std::int32_t archicad = 30;
    std::string os = "Windows";
    std::string addonVersion = "1.2.0.0";
    std::string language = "ro";
};

struct MessageView {
    std::string id;
    MessageType type = MessageType::News;
    bool important = false;
    std::string fromDate;
    std::string language;
    std::string title;
    std::string body;
    std::string button;
    std::string link;
    bool unread = false;
};

// Entries older than this many seconds are dropped at a save.
constexpr std::int64_t kStateKeepSeconds = 31622400;
constexpr std::size_t kMaxVisibleMessages = 5;

// False (state untouched) for text that is not a JSON object; else the state is
// reset and filled from the members that have the right types.
bool ParseMessageState(std::string_view text, MessageState& state);
std::string FormatTimeMap(const TimeMap& map);
std::string FormatMessageState(const MessageState& state);

// Union of ids with the earlier time of two; the later offersAt decides the
// offers switch, mine on equal times.
void MergeTimeMap(TimeMap& map, const TimeMap& other);
MessageState MergeMessageState(const MessageState& mine, const MessageState& file);

// Seconds since 1970 UTC now, from the platform's wall clock (which tests fix).
std::int64_t MessagesNow();

// A time later than `now` is not trusted (a wrong clock, a hand-made file): it
// counts as `now`.
void TrustNoFutureTimes(MessageState& state, std::int64_t now);

// Removes entries `kStateKeepSeconds` + 1 seconds old or older; future times
// count as now first.
void PruneMessageState(MessageState& state, std::int64_t now);

bool MatchesAudience(const FeedMessage& message, const AudienceContext& context);
// Important first, then the later from, then the smaller id.
bool FeedOrder(const FeedMessage& a, const FeedMessage& b);
std::vector<MessageView> SelectVisibleMessages(const std::vector<FeedMessage>& messages, const AudienceContext& context,
                                               const MessageState& state);
std::size_t CountUnread(const std::vector<MessageView>& views);

// The product folder joined with the file name; empty without that folder.
std::string MessagesFilePath(std::string_view name);
// messages-state.json in the product folder; empty without that folder.
std::string MessageStateFilePath();

// The file's state (defaults when it is missing or unreadable), future times
// counted as now.
MessageState ReadMessageState();

// The in-memory state of this process.
const MessageState& CurrentMessageState();
void SetCurrentMessageState(MessageState state);
// The feed's one change listener (Initialize sets it, FreeData clears it with
// an empty one): called after each change below and by the check of the feed.
void SetMessagesListener(std::function<void()> listener);
void NotifyMessagesChanged();

void SaveMessageState();   // merge with the file, prune, write
void ReloadMessageState(); // merge the file into memory
void DismissMessage(const std::string& id);
void MarkMessageRead(const std::vector<std::string>& ids);
void SetShowOffers(bool on);
bool ShowOffers();

} // namespace Messages
