/*
 * Holds one signed notification feed in memory, replaces it when a newer one is accepted, and
 * selects the messages to show from it at each request. A feed comes from the cache file at
 * start-up, from the network, or from a cache that another Archicad wrote meanwhile; each passes
 * ReadSignedFeed and then Adopt. A check marks the record, fetches on the worker and finishes on
 * the main thread, where the cache is saved and the listener called. InitMessages comes first,
 * since it sets the language and loads the times that decide when the next automatic check is due.
 */
#include "messages/Messages.hpp"

#include "core/BuildFacts.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "core/Http.hpp"
#include "core/Signature.hpp"
#include "core/WholeJson.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "messages/FeedSettings.hpp"
#include "platform/Clock.hpp"
#include "platform/UiLanguages.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace Messages {

namespace {

constexpr const char* kCacheFile = "messages-cache.json";

// The component's record; main thread only.
struct Record {
    // Set when a due check met a busy worker. While it is set DailyCheckDue answers false, and
    // RetryDailyCheck starts the check.
    bool dailyCheckDeferred = false;
    MessagesStatus status;
    std::int64_t sequence = 0;
    Feed feed;
    // The floor handed to ReadSignedFeed. It is kept apart from sequence because it stays in force
    // when the cached feed is empty or refused.
    std::int64_t highestSequence = 0;
    // Start of the last check, whether it succeeded or not. It is cached, so a failed check holds
    // off the next automatic one even after a restart.
    std::int64_t attemptAt = 0;
    // The envelope as received, since its signature has to be verified again when the cache is
    // read.
    std::string signedText;
    std::string language = "ro";
};
Record gRecord;
bool gDailyCheckSuspended = false;

// The result of one check, shared by its work function and its completion.
struct Outcome {
    std::int32_t status = 0;
    std::string body;
    Feed feed;
    std::string keyId;
    // Empty means accepted; FinishCheck decides by this alone.
    std::string error;
};

const std::string& FeedUrl()
{
    return CurrentFeedSettings().feedUrl;
}

// An unknown folder, an unreadable file and a cache of another feed address all count as no cache.
bool ReadCacheFile(const std::string& path, FeedCacheFile& out)
{
    std::string text;
    return !path.empty() && Core::ReadWholeFile(path, text) && ParseFeedCache(text, FeedUrl(), out);
}

// Expects a feed that has passed its checks and verifies nothing itself. The sequence is read
// before the feed is moved from.
void Adopt(Feed feed, std::string signedText, std::int64_t checkedAt)
{
    gRecord.sequence = feed.sequence;
    gRecord.highestSequence = std::max(gRecord.highestSequence, feed.sequence);
    gRecord.feed = std::move(feed);
    gRecord.signedText = std::move(signedText);
    gRecord.status.hasFeed = true;
    gRecord.status.checkedAt = checkedAt;
}

// Another Archicad may have cached a newer feed since this one read the file:
// that feed is taken over rather than overwritten with an older one.
void KeepNewerCachedFeed(const std::string& path)
{
    FeedCacheFile file;
    if (!ReadCacheFile(path, file))
        return;
    // A time later than now was written under a clock since set back: it says
    // nothing of when the next check is due, so it is not taken over.
    const std::int64_t now = MessagesNow();
    // Raised even if the file's feed is not taken, so that a sequence another Archicad has seen
    // binds this one too.
    gRecord.highestSequence = std::max(gRecord.highestSequence, file.highestSequence);
    if (file.attemptAt <= now)
        gRecord.attemptAt = std::max(gRecord.attemptAt, file.attemptAt);
    if (file.feed.empty() || file.feed == gRecord.signedText)
        return;
    Feed feed;
    std::string keyId;
    if (!ReadSignedFeed(file.feed, BuildKeys(), &VerifySignatureFn, gRecord.highestSequence, feed, keyId).empty())
        return;
    // At equal sequences the held feed stays: holding 7, a cached 7 is ignored and a cached 8
    // adopted.
    if (gRecord.status.hasFeed && feed.sequence <= gRecord.sequence)
        return;
    Core::LogEvent("Messages: another Archicad cached a newer feed (sequence " + std::to_string(feed.sequence) +
                   "); keeping it");
    Adopt(std::move(feed), std::move(file.feed), std::min(file.checkedAt, now));
}

void LogLeftOut(const Feed& feed)
{
    for (const auto& line : feed.leftOut)
        Core::LogEvent("Messages: left out: " + line);
    for (const auto& note : feed.notes)
        Core::LogEvent("Messages: " + note);
}

// Runs on the worker. The address and the floor come in as copies and the results go into the
// outcome, so gRecord is not read here.
void FetchFeed(Outcome& outcome, const std::string& url, std::int64_t highestSequence)
{
    Core::HttpResult answer = Core::HttpGetAtMost(GS::UniString::FromUtf8(url), kFeedTimeoutMs, kMaxEnvelopeBytes + 1);
    outcome.status = answer.status;
    outcome.body = std::move(answer.body);
    if (outcome.status >= 200 && outcome.status <= 299) {
        outcome.error =
            ReadSignedFeed(outcome.body, BuildKeys(), &VerifySignatureFn, highestSequence, outcome.feed, outcome.keyId);
        if (!outcome.error.empty())
            outcome.error = "refused: " + outcome.error + ", " + std::to_string(outcome.body.size()) + " bytes";
    } else if (outcome.status != 0) {
        outcome.error = "HTTP " + std::to_string(outcome.status);
    } else {
        outcome.error = "no answer";
    }
}

void FinishCheck(Outcome& outcome)
{
    if (!outcome.error.empty()) {
        gRecord.status.state = CheckState::Failed;
        // Saved after a failure too, or the attempt time would be lost at exit and the check
        // repeated at the next start.
        SaveFeedCache();
        Core::LogEvent("Messages: check failed: " + outcome.error +
                       (gRecord.status.hasFeed ? "; keeping the last feed" : "") +
                       "; the next automatic check is in a day (Refresh checks now)");
    } else {
        // Taken before Adopt moves the feed away. The log describes the fetched feed, while the
        // held one may by then be a newer one that SaveFeedCache found in the file.
        const std::int64_t sequence = outcome.feed.sequence;
        const std::size_t count = outcome.feed.messages.size();
        const std::size_t leftOut = outcome.feed.leftOut.size();
        const Feed fetched = outcome.feed;
        Adopt(std::move(outcome.feed), std::move(outcome.body), MessagesNow());
        gRecord.status.state = CheckState::Checked;
        SaveFeedCache();
        // Brings in what was read or dismissed in another Archicad before FeedSummary counts the
        // unread.
        SetCurrentMessageState(MergeMessageState(CurrentMessageState(), ReadMessageState()));
        Core::LogEvent("Messages: signed (" + outcome.keyId + "), feed sequence " + std::to_string(sequence) + ", " +
                       std::to_string(count) + " messages" +
                       (leftOut > 0 ? ", " + std::to_string(leftOut) + " left out" : "") + "; " + FeedSummary());
        LogLeftOut(fetched);
    }
    NotifyMessagesChanged();
}

AudienceContext Context()
{
    AudienceContext context;
    context.now = MessagesNow();
    context.archicad = static_cast<std::int32_t>(Core::HostMajorVersion());
    context.os = "Windows";
    context.addonVersion = Core::VersionText().ToUtf8();
    context.language = gRecord.language;
    return context;
}

std::string HostLanguageCode()
{
    API_ApplicationInfo info;
    if (ACAPI_GetEnvironment(APIEnv_ApplicationID, &info) != NoError)
        return {};
    return info.language.ToUtf8();
}

std::string FormatInteger(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

void InitMessages()
{
    const std::string hostCode = HostLanguageCode();
    const std::vector<std::string> system = SystemUiLanguages();
    gRecord.language = ChooseFeedLanguage(hostCode, system);
    std::string joined;
    for (const auto& name : system)
        joined += (joined.empty() ? "" : ", ") + name;
    Core::LogEvent("Messages: language " + gRecord.language + " (Archicad " + hostCode + "; system " +
                   (joined.empty() ? "?" : joined) + ")");
    Core::LogEvent(Core::SignatureSelfTest()
                       ? "Messages: signature self-test passed"
                       : "Messages: signature self-test FAILED: no notifications can be accepted");
    SetCurrentMessageState(ReadMessageState());
    if (LoadFeedCache()) {
        gRecord.status.state = CheckState::Checked;
        Core::LogEvent("Messages: cached feed from " + FormatInteger((MessagesNow() - gRecord.status.checkedAt) / 60) +
                       " min ago: sequence " + FormatInteger(gRecord.feed.sequence) + ", " +
                       std::to_string(gRecord.feed.messages.size()) + " messages");
    }
}

// True only when a feed has been adopted. The attempt time and the floor are taken from a readable
// file even if its feed is not.
bool LoadFeedCache()
{
    FeedCacheFile file;
    if (!ReadCacheFile(MessagesFilePath(kCacheFile), file))
        return false;
    gRecord.attemptAt = file.attemptAt;
    gRecord.highestSequence = file.highestSequence;
    // A cache without a feed is written when a check fails before one was held; its attempt time
    // still makes the next check wait.
    if (file.feed.empty())
        return false;
    Feed feed;
    std::string keyId;
    const std::string refusal =
        ReadSignedFeed(file.feed, BuildKeys(), &VerifySignatureFn, gRecord.highestSequence, feed, keyId);
    if (!refusal.empty()) {
        // At start-up checkedAt is still 0, so the later of the two times becomes 0 and the check
        // is due. The floor is kept.
        gRecord.attemptAt = 0;
        Core::LogEvent("Messages: the cached feed is not used (" + refusal + "); checking again at once");
        return false;
    }
    // The cached feed was accepted once, so nothing older may replace it later.
    Adopt(std::move(feed), std::move(file.feed), file.checkedAt);
    return true;
}

bool ParseFeedCache(std::string_view text, std::string_view feedUrl, FeedCacheFile& out)
{
    rapidjson::Document document;
    if (!Core::ParseWholeJson(text, document) || !document.IsObject())
        return false;
    const rapidjson::Value* checkedAt = Core::FindMember(document, "checkedAt");
    const rapidjson::Value* url = Core::FindString(document, "feedUrl");
    const rapidjson::Value* feed = Core::FindString(document, "feed");
    // Tested before anything is written, so out is unchanged on false. Requiring the same address
    // keeps one feed's sequences from being applied to another.
    if (checkedAt == nullptr || !checkedAt->IsInt64() || url == nullptr || feed == nullptr ||
        std::string_view(url->GetString(), url->GetStringLength()) != feedUrl)
        return false;
    out.checkedAt = checkedAt->GetInt64();
    if (!Core::ReadInt64Member(document, "attemptAt", out.attemptAt))
        out.attemptAt = 0;
    if (!Core::ReadInt64Member(document, "highestSequence", out.highestSequence))
        out.highestSequence = 0;
    out.feed.assign(feed->GetString(), feed->GetStringLength());
    return true;
}

// ParseFeedCache does not read the sequence member back: a loaded feed's number comes from its
// verified envelope.
std::string FormatFeedCache()
{
    return "{\n  \"checkedAt\": " + FormatInteger(gRecord.status.checkedAt) +
           ",\n  \"attemptAt\": " + FormatInteger(gRecord.attemptAt) + ",\n  \"feedUrl\": " + QuoteJson(FeedUrl()) +
           ",\n  \"sequence\": " + FormatInteger(gRecord.sequence) +
           ",\n  \"highestSequence\": " + FormatInteger(gRecord.highestSequence) +
           ",\n  \"feed\": " + QuoteJson(gRecord.signedText) + "\n}\n";
}

void SaveFeedCache()
{
    const std::string path = MessagesFilePath(kCacheFile);
    if (path.empty())
        return;
    // Comes before the formatting, because it may replace the very record that is about to be
    // written.
    KeepNewerCachedFeed(path);
    Core::WriteFileAtomic(path, FormatFeedCache());
}

void CheckNow(const char* reason)
{
    if (gRecord.status.state == CheckState::Checking)
        return;
    gRecord.status.state = CheckState::Checking;
    // From this attempt on the next automatic check waits a day: a last check
    // dated later (the clock was set back since) is brought back to now, so
    // that it neither makes the check due again nor holds it off.
    gRecord.attemptAt = MessagesNow();
    // With a last check at 1,000,000 and the clock now at 900,000, both times become 900,000 and
    // the next check is due at 986,400.
    gRecord.status.checkedAt = std::min(gRecord.status.checkedAt, gRecord.attemptAt);
    NotifyMessagesChanged();
    auto outcome = std::make_shared<Outcome>();
    Core::PostWork(
        std::string("messages check (") + reason + ")",
        [outcome, url = FeedUrl(), highest = gRecord.highestSequence] { FetchFeed(*outcome, url, highest); },
        [outcome] { FinishCheck(*outcome); });
}

bool DailyCheckDue()
{
    if (gRecord.status.state == CheckState::Checking || gRecord.dailyCheckDeferred || gDailyCheckSuspended)
        return false;
    // The later time counts: 1,000,000 makes the check due from 1,086,400. With both at 0 nothing
    // has been tried yet, and it is due at once.
    const std::int64_t last = std::max(gRecord.attemptAt, gRecord.status.checkedAt);
    const std::int64_t now = MessagesNow();
    return last > now || now - last >= kDailyCheckSeconds;
}

void CheckMessagesDaily()
{
    if (!DailyCheckDue())
        return;
    if (Core::WorkerBusy()) {
        // From here on the idle tick has the check; later palette refreshes no longer find it due.
        gRecord.dailyCheckDeferred = true;
        return;
    }
    CheckNow("daily");
}

void RetryDailyCheck()
{
    if (!gRecord.dailyCheckDeferred || Core::WorkerBusy())
        return;
    // Cleared so that the deferred check is started once; whether it is still due is not asked
    // again.
    gRecord.dailyCheckDeferred = false;
    CheckNow("daily");
}

const MessagesStatus& GetMessagesStatus()
{
    return gRecord.status;
}

const std::string& FeedLanguage()
{
    return gRecord.language;
}

bool MessageLinkAllowed(std::string_view link)
{
    return IsAllowedLink(link);
}

// Selected anew at each call, so a changed message state counts without a new feed.
std::vector<MessageView> VisibleMessages()
{
    if (!gRecord.status.hasFeed)
        return {};
    return SelectVisibleMessages(gRecord.feed.messages, Context(), CurrentMessageState());
}

std::int32_t UnreadMessageCount()
{
    return static_cast<std::int32_t>(CountUnread(VisibleMessages()));
}

std::string FeedSummary()
{
    const std::vector<MessageView> views = VisibleMessages();
    return std::to_string(views.size()) + " for this computer, " + std::to_string(CountUnread(views)) + " unread";
}

Core::EnvelopeKeyList BuildKeys()
{
    return CurrentFeedSettings().feedKeys;
}

bool VerifySignatureFn(std::string_view key, std::string_view payload, std::string_view signature)
{
    return Core::VerifySignature(key, payload, signature);
}

std::vector<std::string> SystemUiLanguages()
{
    std::vector<std::string> names;
    for (const std::u16string& name : Platform::PreferredUiLanguages()) {
        std::string text;
        for (const char16_t unit : name)
            text.push_back(unit < 128 ? static_cast<char>(unit) : '?');
        names.push_back(std::move(text));
    }
    return names;
}

void ResetMessagesForTesting()
{
    gRecord = Record{};
    SetCurrentMessageState(MessageState{});
}

void SuspendDailyCheckForTesting(bool suspended)
{
    gDailyCheckSuspended = suspended;
}

void HoldFeedForTesting(Feed feed, std::int64_t checkedAt)
{
    // No envelope goes with the feed, so a cache formatted from this state has an empty feed,
    // which LoadFeedCache does not adopt.
    Adopt(std::move(feed), {}, checkedAt);
    gRecord.status.state = CheckState::Checked;
}

const Feed& HeldFeed()
{
    return gRecord.feed;
}

std::int64_t HighestSequence()
{
    return gRecord.highestSequence;
}

} // namespace Messages
