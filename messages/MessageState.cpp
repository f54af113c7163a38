/*
 * Keeps what the user has read, dismissed and chosen about offers, and picks from the feed the
 * messages to show. The state in force is one global: a user's change updates it, SaveMessageState
 * merges it with the file, prunes and writes it, and the listener is called last. The merge is
 * needed because the file may hold changes that the global does not have yet.
 * SelectVisibleMessages works only on its arguments, so the caller passes the state in.
 */
#include "messages/MessageState.hpp"

#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "core/Version.hpp"
#include "core/WholeJson.hpp"
#include "platform/Clock.hpp"

#include <algorithm>
#include <utility>

namespace Messages {

namespace {

MessageState gState;
std::function<void()> gListener;

void ReadTimeMap(const rapidjson::Value& root, const char* name, TimeMap& map)
{
    map.clear();
    const rapidjson::Value* object = Core::FindMember(root, name);
    if (object == nullptr || !object->IsObject())
        return;
    for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it) {
        // Other values are skipped one by one, so a single bad entry does not lose the rest of the
        // map.
        if (it->value.IsInt64())
            map[std::string(it->name.GetString(), it->name.GetStringLength())] = it->value.GetInt64();
    }
}

void ClampMap(TimeMap& map, std::int64_t now)
{
    for (auto& entry : map)
        entry.second = std::min(entry.second, now);
}

template <typename Predicate>
bool AnyOf(const std::vector<std::string>& list, Predicate predicate)
{
    return std::any_of(list.begin(), list.end(), predicate);
}

} // namespace

std::int64_t MessagesNow()
{
    return static_cast<std::int64_t>(Platform::WallClockNow());
}

bool ParseMessageState(std::string_view text, MessageState& state)
{
    rapidjson::Document document;
    if (!Core::ParseWholeJson(text, document) || !document.IsObject())
        return false;
    // Reset only after the text has parsed: a false return leaves the caller's state as it was.
    state = MessageState{};
    ReadTimeMap(document, "read", state.read);
    ReadTimeMap(document, "dismissed", state.dismissed);
    Core::ReadBoolMember(document, "showOffers", state.showOffers);
    Core::ReadInt64Member(document, "offersAt", state.offersAt);
    return true;
}

std::string FormatTimeMap(const TimeMap& map)
{
    if (map.empty())
        return "{}";
    std::string out = "{";
    bool first = true;
    for (const auto& [id, time] : map) {
        if (!first)
            out += ",";
        first = false;
        out += "\n    " + QuoteJson(id) + ": " + std::to_string(time);
    }
    out += "\n  }";
    return out;
}

std::string FormatMessageState(const MessageState& state)
{
    return "{\n  \"read\": " + FormatTimeMap(state.read) + ",\n  \"dismissed\": " + FormatTimeMap(state.dismissed) +
           ",\n  \"showOffers\": " + (state.showOffers ? "true" : "false") +
           ",\n  \"offersAt\": " + std::to_string(state.offersAt) + "\n}\n";
}

// Forms the union and keeps the earlier time for an id found in both: 100 and 80 give 80. Nothing
// is removed, so the result does not depend on which side comes first.
void MergeTimeMap(TimeMap& map, const TimeMap& other)
{
    for (const auto& [id, time] : other) {
        const auto [it, added] = map.emplace(id, time);
        if (!added)
            it->second = std::min(it->second, time);
    }
}

MessageState MergeMessageState(const MessageState& mine, const MessageState& file)
{
    MessageState merged = mine;
    MergeTimeMap(merged.read, file.read);
    MergeTimeMap(merged.dismissed, file.dismissed);
    // The later choice wins, flag and time together: hidden at 200 in the file beats shown at 100
    // here. On equal times `mine` stays.
    if (mine.offersAt < file.offersAt) {
        merged.showOffers = file.showOffers;
        merged.offersAt = file.offersAt;
    }
    return merged;
}

// A time far ahead of the clock would escape pruning until long after its due day, and a future
// offersAt would win merges against choices made now.
void TrustNoFutureTimes(MessageState& state, std::int64_t now)
{
    ClampMap(state.read, now);
    ClampMap(state.dismissed, now);
    state.offersAt = std::min(state.offersAt, now);
}

void PruneMessageState(MessageState& state, std::int64_t now)
{
    TrustNoFutureTimes(state, now);
    for (TimeMap* map : {&state.read, &state.dismissed}) {
        for (auto it = map->begin(); it != map->end();) {
            // An entry exactly kStateKeepSeconds old stays. erase returns the next entry, so the
            // iterator must not be advanced again.
            if (now - it->second > kStateKeepSeconds)
                it = map->erase(it);
            else
                ++it;
        }
    }
}

// Each condition that is set has to hold; an empty list or version sets none. The lower version is
// included and the upper one is not: with limits 1.2 and 1.4, version 1.2 matches and 1.4 does
// not.
bool MatchesAudience(const FeedMessage& message, const AudienceContext& context)
{
    if (!message.archicad.empty() &&
        std::find(message.archicad.begin(), message.archicad.end(), context.archicad) == message.archicad.end())
        return false;
    if (!message.os.empty() && !AnyOf(message.os, [&](const std::string& os) { return os == context.os; }))
        return false;
    if (!message.versionMin.empty() && Core::CompareVersions(context.addonVersion, message.versionMin) < 0)
        return false;
    if (!message.versionBelow.empty() && Core::CompareVersions(context.addonVersion, message.versionBelow) >= 0)
        return false;
    if (!message.languages.empty() &&
        !AnyOf(message.languages, [&](const std::string& language) { return language == context.language; }))
        return false;
    return true;
}

// Important first, then the latest start, then the id. The id settles ties, which std::sort would
// otherwise leave in unspecified order.
bool FeedOrder(const FeedMessage& a, const FeedMessage& b)
{
    if (a.important != b.important)
        return a.important;
    if (a.from != b.from)
        return a.from > b.from;
    return a.id < b.id;
}

std::vector<MessageView> SelectVisibleMessages(const std::vector<FeedMessage>& messages, const AudienceContext& context,
                                               const MessageState& state)
{
    std::vector<const FeedMessage*> candidates;
    for (const auto& message : messages) {
        // A message is visible in the very second of `from` and of `until`.
        if (message.from <= context.now && context.now <= message.until && MatchesAudience(message, context) &&
            state.dismissed.count(message.id) == 0 && (message.type != MessageType::Offer || state.showOffers))
            candidates.push_back(&message);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const FeedMessage* a, const FeedMessage* b) { return FeedOrder(*a, *b); });
    // Cut after sorting, so the messages dropped are the last in FeedOrder.
    if (candidates.size() > kMaxVisibleMessages)
        candidates.resize(kMaxVisibleMessages);

    std::vector<MessageView> views;
    for (const FeedMessage* message : candidates) {
        MessageView view;
        view.id = message->id;
        view.type = message->type;
        view.important = message->important;
        view.fromDate = message->fromDate;
        // ParseMessage demands a Romanian text, so this fallback finds one for messages from the
        // feed; for others the view's texts stay empty.
        view.language = message->texts.count(context.language) != 0 ? context.language : "ro";
        const auto text = message->texts.find(view.language);
        if (text != message->texts.end()) {
            view.title = text->second.title;
            view.body = text->second.body;
            view.button = text->second.button;
        }
        view.link = message->link;
        view.unread = state.read.count(message->id) == 0;
        views.push_back(std::move(view));
    }
    return views;
}

std::size_t CountUnread(const std::vector<MessageView>& views)
{
    return static_cast<std::size_t>(
        std::count_if(views.begin(), views.end(), [](const MessageView& view) { return view.unread; }));
}

std::string MessagesFilePath(std::string_view name)
{
    const std::string folder = Core::ProductFolder();
    // Passed on as an empty path: reading then gives the defaults and saving writes nothing.
    if (folder.empty())
        return {};
    return Core::WideToUtf8(Core::Utf8ToPath(folder) / Core::Utf8ToPath(name));
}

std::string MessageStateFilePath()
{
    return MessagesFilePath("messages-state.json");
}

MessageState ReadMessageState()
{
    MessageState state;
    const std::string path = MessageStateFilePath();
    std::string text;
    if (!path.empty() && Core::ReadWholeFile(path, text))
        ParseMessageState(text, state);
    TrustNoFutureTimes(state, MessagesNow());
    return state;
}

const MessageState& CurrentMessageState()
{
    return gState;
}

void SetCurrentMessageState(MessageState state)
{
    gState = std::move(state);
}

void SetMessagesListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

void NotifyMessagesChanged()
{
    if (gListener)
        gListener();
}

void SaveMessageState()
{
    const std::string path = MessageStateFilePath();
    // Merging keeps changes written to the file since the last read. It has to come before
    // pruning, or expired entries would come back from the file. Both happen even when there is no
    // path to write to.
    gState = MergeMessageState(gState, ReadMessageState());
    PruneMessageState(gState, MessagesNow());
    if (!path.empty())
        Core::WriteFileAtomic(path, FormatMessageState(gState));
}

void ReloadMessageState()
{
    // Neither writes the file nor calls the listener.
    gState = MergeMessageState(gState, ReadMessageState());
}

void DismissMessage(const std::string& id)
{
    if (gState.dismissed.count(id) != 0)
        return;
    const std::int64_t now = MessagesNow();
    gState.dismissed[id] = now;
    // A dismissed message counts as read as well; emplace keeps an earlier read time.
    gState.read.emplace(id, now);
    SaveMessageState();
    Core::LogEvent("Messages: dismissed " + id);
    NotifyMessagesChanged();
}

void MarkMessageRead(const std::vector<std::string>& ids)
{
    const std::int64_t now = MessagesNow();
    std::string added;
    for (const auto& id : ids) {
        // `second` is true only for a new id, so repeated or already read ids are not logged, and
        // without a new one nothing is saved.
        if (gState.read.emplace(id, now).second)
            added += (added.empty() ? "" : ", ") + id;
    }
    if (added.empty())
        return;
    SaveMessageState();
    Core::LogEvent("Messages: read " + added);
    NotifyMessagesChanged();
}

void SetShowOffers(bool on)
{
    if (on == gState.showOffers)
        return;
    gState.showOffers = on;
    // Set before the save: with the old time, a newer offersAt in the file would win the merge and
    // undo the change.
    gState.offersAt = MessagesNow();
    SaveMessageState();
    Core::LogEvent(on ? "Messages: offers shown" : "Messages: offers hidden");
    NotifyMessagesChanged();
}

bool ShowOffers()
{
    return gState.showOffers;
}

} // namespace Messages
