#pragma once
// The maker's notification feed kept for this process: the feed language, the
// check of the signed feed (a GET on the worker, then adoption or refusal on the
// main thread), the cache file messages-cache.json, the automatic daily check
// and the feed's view for the page and the rail. Main thread only, but for the
// work function of a check, which touches nothing but its own result record.
#include "messages/Feed.hpp"
#include "messages/MessageState.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Messages {

enum class CheckState : std::int32_t {
    NotChecked = 0,
    Checking = 1,
    Checked = 2,
    Failed = 3,
};

struct MessagesStatus {
    CheckState state = CheckState::NotChecked;
    bool hasFeed = false;       // a verified feed is held
    std::int64_t checkedAt = 0; // Unix seconds of the last accepted check (or the cached feed's); 0: never
};

// The automatic check waits this long after the later of the last attempt and
// the last accepted check.
constexpr std::int64_t kDailyCheckSeconds = 86400;
constexpr std::uint32_t kFeedTimeoutMs = 5000;

// Initialize: feed language, signature self-test, state and cached feed. No
// check is started and the listener is not called.
void InitMessages();

// Starts a check unless one is running; `reason` names the worker request
// ("messages check (" + reason + ")").
void CheckNow(const char* reason);

// The palette's refresh: starts the automatic check when it is due, or defers
// it while the worker is busy.
void CheckMessagesDaily();
// True when CheckMessagesDaily would start a check now: no check runs, none is
// deferred, and a day has passed since the later of the last attempt and the
// last accepted check (a time in the future counts as a day passed; a check
// brings such times back to its own start, so that the next one waits a day).
bool DailyCheckDue();
// The palette's idle tick: a deferred automatic check starts once the worker is free.
void RetryDailyCheck();

const MessagesStatus& GetMessagesStatus();
// The feed language chosen at start-up: "ro", "hu" or "en".
const std::string& FeedLanguage();
bool MessageLinkAllowed(std::string_view link);

// The visible messages of the held feed (empty without one), their unread
// count, and "<visible> for this computer, <unread> unread".
std::vector<MessageView> VisibleMessages();
std::int32_t UnreadMessageCount();
std::string FeedSummary();

// The pieces of the cycle, for tests.
Core::EnvelopeKeyList BuildKeys();
bool VerifySignatureFn(std::string_view key, std::string_view payload, std::string_view signature);
// The user's preferred UI languages; each UTF-16 unit of 128 and above becomes "?".
std::vector<std::string> SystemUiLanguages();
// What a cache file holds once its required members passed their checks.
struct FeedCacheFile {
    std::int64_t checkedAt = 0;
    std::int64_t attemptAt = 0;       // 0 when missing or not an integer
    std::int64_t highestSequence = 0; // likewise
    std::string feed;                 // the signed envelope, not yet verified
};
// False for text that is not a JSON object, lacks "checkedAt" (an integer),
// "feedUrl" (a string equal to `feedUrl`) or "feed" (a string).
bool ParseFeedCache(std::string_view text, std::string_view feedUrl, FeedCacheFile& out);
bool LoadFeedCache();
void SaveFeedCache();
// The text SaveFeedCache writes for the component's record.
std::string FormatFeedCache();

// Tests: back to the state at load (no feed, nothing checked or deferred, the
// default state, language "ro").
void ResetMessagesForTesting();
// Tests: while suspended no automatic check is due, whatever the clocks say
// (for the tests of other parts that build the palette). ResetMessagesForTesting
// leaves this as it is.
void SuspendDailyCheckForTesting(bool suspended);
// Tests: `feed` held as if a check had accepted it at `checkedAt`.
void HoldFeedForTesting(Feed feed, std::int64_t checkedAt);
// Tests: the feed held now (empty without one) and the highest sequence accepted.
const Feed& HeldFeed();
std::int64_t HighestSequence();

} // namespace Messages
