/*
 * Turns the bytes of a signed feed into checked messages, or into a text that tells why they were
 * refused. ReadSignedFeed drives it: CheckEnvelope comes first and yields the payload, ParseFeed
 * reads that, and the sequence test decides last. A fault in the document itself refuses the whole
 * feed, while a fault in one message only puts that message in leftOut. ParseMessage settles the
 * link before the texts, since the buttons depend on it. The link hosts come from
 * CurrentFeedSettings.
 */
#include "messages/Feed.hpp"

#include "core/Base64.hpp"
#include "core/Signature.hpp"
#include "core/Text.hpp"
#include "core/Version.hpp"
#include "core/WholeJson.hpp"
#include "messages/FeedSettings.hpp"

#include <array>
#include <cstdio>

namespace Messages {

namespace {

// IsFeedLanguage and the columns of MessageTypeLabel repeat this set, so a new language has to be
// added in all three places.
constexpr std::array<std::string_view, 3> kLanguages = {"ro", "hu", "en"};
// The position is the MessageType value: ParseMessage casts the index, so "maintenance" at index 2
// becomes Maintenance = 2. Reordering the names without the enum would give messages the wrong
// type.
constexpr std::array<std::string_view, 5> kTypeNames = {"news", "course", "maintenance", "update", "offer"};

bool Contains(const std::vector<std::string>& list, std::string_view text)
{
    for (const auto& entry : list) {
        if (entry == text)
            return true;
    }
    return false;
}

Core::EnvelopeWords FeedWords()
{
    Core::EnvelopeWords words;
    // A full payload of 65536 bytes takes 87384 characters in Base64, which leaves 10920 bytes of
    // the 98304 for the rest of the envelope.
    words.maxBytes = kMaxEnvelopeBytes;
    words.tooLarge = "over 96 KB";
    words.payloadMember = "feed";
    words.missingBefore = "not signed (no ";
    words.missingAfter = ")";
    words.unusableKeyIsUnknown = false;
    words.notBase64 = "feed or signature is not base64";
    return words;
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // The year is counted from March, so that a leap day is the last day of its year and shifts no
    // later month. January and February belong to the year before: January 1970 is month 10 of
    // 1969, with March as month 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Each run of five months from March has 153 days, and the division spreads them as 31, 30,
    // 31, 30, 31. March 1 gives 0 and January 1 gives 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01: for that date era 4 gives 584388
    // and dayOfEra is 135080, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

bool IsLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The digits text[at .. at + count) as a number; false when any is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t count, std::int64_t& out)
{
    out = 0;
    if (at + count > text.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool HasLineFeed(std::string_view text)
{
    return text.find('\n') != std::string_view::npos;
}

bool IsRemoved(std::uint32_t cp, bool keepLineFeeds)
{
    // Decided before the range below, which would otherwise remove the line feed as a control
    // character. Tabs and carriage returns are removed in either mode, so "a\r\nb" becomes "a\nb"
    // in a body.
    if (cp == 0x0A)
        return !keepLineFeeds;
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF || (cp >= 0xD800 && cp <= 0xDFFF);
}

// An absent member is accepted and leaves `out` as it is; MatchesAudience takes an empty limit as
// no limit. `out` is set only after the text has parsed as a version.
std::string ReadVersionMember(const rapidjson::Value& versions, const char* name, std::string& out)
{
    const rapidjson::Value* value = Core::FindMember(versions, name);
    if (value == nullptr)
        return {};
    Core::VersionNumbers numbers{};
    if (!value->IsString() || !Core::ParseVersion(Core::StringOf(*value), numbers))
        return std::string("versions.") + name + " is not a version";
    out = Core::StringOf(*value);
    return {};
}

// An absent member leaves its list or limit empty, which MatchesAudience reads as no condition. A
// wrong type or unknown value refuses the message, because dropping the condition would show it to
// more users than the feed asks for.
std::string ParseAudience(const rapidjson::Value& audience, FeedMessage& message)
{
    if (const rapidjson::Value* archicad = Core::FindMember(audience, "archicad")) {
        if (!archicad->IsArray())
            return "archicad is not a list";
        for (const auto& element : archicad->GetArray()) {
            if (!element.IsInt())
                return "archicad is not a list of numbers";
            message.archicad.push_back(element.GetInt());
        }
    }
    if (!ReadStringList(audience, "os", message.os))
        return "os is not a list";
    for (const auto& os : message.os) {
        if (os != "Windows" && os != "macOS")
            return "unknown os \"" + os + "\"";
    }
    if (const rapidjson::Value* versions = Core::FindMember(audience, "versions")) {
        if (!versions->IsObject())
            return "versions is not an object";
        if (std::string refusal = ReadVersionMember(*versions, "min", message.versionMin); !refusal.empty())
            return refusal;
        if (std::string refusal = ReadVersionMember(*versions, "below", message.versionBelow); !refusal.empty())
            return refusal;
    }
    if (!ReadStringList(audience, "languages", message.languages))
        return "languages is not a list";
    for (const auto& language : message.languages) {
        if (!IsFeedLanguage(language))
            return "unknown language \"" + language + "\"";
    }
    return {};
}

} // namespace

std::string CheckEnvelope(std::string_view envelope, const Core::EnvelopeKeyList& keys, const FeedSignatureCheck& check,
                          std::string& payload, std::string& keyId)
{
    return Core::CheckSignedEnvelope(envelope, FeedWords(), keys, check, payload, keyId);
}

std::string ReadSignedFeed(std::string_view envelope, const Core::EnvelopeKeyList& keys,
                           const FeedSignatureCheck& check, std::int64_t highestSequenceSeen, Feed& feed,
                           std::string& keyId)
{
    std::string payload;
    if (std::string refusal = CheckEnvelope(envelope, keys, check, payload, keyId); !refusal.empty())
        return refusal;
    // Parsed into a local, so that `feed` stays as it was unless every check passes, the sequence
    // test included.
    Feed parsed;
    std::string reason;
    if (!ParseFeed(payload, parsed, reason))
        return "the signed feed: " + reason;
    // The sequence is part of the signed payload, so it can be compared only after the envelope
    // check and the parse. A correctly signed but older feed is stopped here.
    if (!Core::IsAcceptableSequence(highestSequenceSeen, parsed.sequence))
        return "an older feed (sequence " + std::to_string(parsed.sequence) + ", already seen " +
               std::to_string(highestSequenceSeen) + ")";
    feed = std::move(parsed);
    return {};
}

bool ParseFeed(std::string_view payload, Feed& feed, std::string& reason)
{
    // Cleared first, and the sequence is set only after the document checks, so a false return
    // leaves an empty feed with sequence 0.
    feed = Feed{};
    if (payload.size() > kMaxPayloadBytes) {
        reason = "over 64 KB";
        return false;
    }
    rapidjson::Document document;
    if (!Core::ParseWholeJson(payload, document) || !document.IsObject()) {
        reason = "not JSON";
        return false;
    }
    const rapidjson::Value* schema = Core::FindMember(document, "schema");
    if (schema == nullptr || !schema->IsInt64() || schema->GetInt64() != 1) {
        reason = "not schema 1";
        return false;
    }
    const rapidjson::Value* kind = Core::FindString(document, "kind");
    if (kind == nullptr || Core::StringOf(*kind) != "talvero-one-messages") {
        reason = "kind is not talvero-one-messages";
        return false;
    }
    std::int64_t sequence = 0;
    if (!Core::ReadInt64Member(document, "sequence", sequence) || sequence < 1) {
        reason = "no sequence";
        return false;
    }
    const rapidjson::Value* messages = Core::FindMember(document, "messages");
    if (messages == nullptr || !messages->IsArray()) {
        reason = "no messages list";
        return false;
    }
    feed.sequence = sequence;
    std::size_t n = 0;
    for (const auto& element : messages->GetArray()) {
        ++n;
        // The count goes by position and includes refused entries: entry 21 is left out even when
        // earlier ones were refused.
        if (n > kMaxFeedMessages) {
            feed.leftOut.push_back("message " + std::to_string(n) + ": over 20 in the feed");
            continue;
        }
        FeedMessage message;
        const std::string refusal = ParseMessage(element, message, feed.notes);
        const std::string name = !message.id.empty() ? message.id : "message " + std::to_string(n);
        if (!refusal.empty()) {
            feed.leftOut.push_back(name + ": " + refusal);
            continue;
        }
        // Only accepted messages are compared: of two valid entries with the id "a1" the first
        // stays, but if the first was refused, the second is accepted. Unique ids matter because
        // read and dismissed times are stored by id.
        bool twice = false;
        for (const auto& accepted : feed.messages)
            twice = twice || accepted.id == message.id;
        if (twice) {
            feed.leftOut.push_back(message.id + ": the id is used twice");
            continue;
        }
        feed.messages.push_back(std::move(message));
    }
    reason.clear();
    return true;
}

std::string ParseMessage(const rapidjson::Value& value, FeedMessage& message, std::vector<std::string>& notes)
{
    message = FeedMessage{};
    if (!value.IsObject())
        return "not an object";
    const rapidjson::Value* id = Core::FindString(value, "id");
    if (id == nullptr)
        return "no id";
    message.id = Core::StringOf(*id);
    bool idOk = !message.id.empty() && message.id.size() <= 40;
    for (const char c : message.id)
        idOk = idOk && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    if (!idOk)
        return "id must be 1-40 of a-z, 0-9 and -";

    const rapidjson::Value* type = Core::FindString(value, "type");
    bool typeOk = false;
    for (std::size_t i = 0; type != nullptr && i < kTypeNames.size() && !typeOk; ++i) {
        if (Core::StringOf(*type) == kTypeNames[i]) {
            message.type = static_cast<MessageType>(i);
            typeOk = true;
        }
    }
    if (!typeOk)
        return "unknown type";

    if (const rapidjson::Value* priority = Core::FindMember(value, "priority")) {
        if (!priority->IsString())
            return "unknown priority";
        const std::string written(Core::StringOf(*priority));
        if (written != "normal" && written != "important")
            return "unknown priority \"" + written + "\"";
        message.important = written == "important";
    }

    std::string untilDate;
    const rapidjson::Value* from = Core::FindString(value, "from");
    if (from == nullptr || !ParseFeedTime(Core::StringOf(*from), message.from, message.fromDate))
        return "from is not a time like 2026-12-10T09:00+02:00";
    const rapidjson::Value* until = Core::FindString(value, "until");
    if (until == nullptr || !ParseFeedTime(Core::StringOf(*until), message.until, untilDate))
        return "until is not a time like 2026-12-31T23:59+02:00";
    if (message.until <= message.from)
        return "until is not after from";
    // 31622400 seconds are 366 days, so a window over a full leap year, as from 2028-01-01 to
    // 2029-01-01, still passes.
    if (message.until - message.from > kMaxMessageWindowSeconds)
        return "until is more than a year after from";

    if (const rapidjson::Value* audience = Core::FindMember(value, "audience")) {
        if (!audience->IsObject())
            return "audience is not an object";
        if (std::string refusal = ParseAudience(*audience, message); !refusal.empty())
            return refusal;
    }

    // Settled before the texts because ParseMessageText needs to know whether a link is kept. A
    // link of the wrong type refuses the message, but a text that IsAllowedLink rejects only adds
    // a note: message.link stays empty and the buttons are cleared.
    if (const rapidjson::Value* link = Core::FindMember(value, "link")) {
        if (!link->IsString())
            return "link is not text";
        if (IsAllowedLink(Core::StringOf(*link)))
            message.link = Core::StringOf(*link);
        else
            notes.push_back(message.id + ": link refused, shown without a button");
    }

    // Romanian is required because SelectVisibleMessages falls back to it. Only its presence is
    // tested here; the loop below checks the content.
    const rapidjson::Value* texts = Core::FindMember(value, "text");
    if (texts == nullptr || !texts->IsObject() || Core::FindMember(*texts, "ro") == nullptr)
        return "no Romanian text";
    for (const std::string_view language : kLanguages) {
        const std::string name(language);
        // An absent language is skipped, but a faulty text refuses the whole message, even when
        // the other languages pass. Members outside kLanguages are ignored.
        const rapidjson::Value* member = Core::FindMember(*texts, name.c_str());
        if (member == nullptr)
            continue;
        MessageText text;
        if (std::string refusal = ParseMessageText(*member, !message.link.empty(), text); !refusal.empty())
            return name + " text: " + refusal;
        message.texts[name] = std::move(text);
    }
    return {};
}

// With a kept link the button is required, without one it is dropped. The length limits apply to
// the cleaned text, so removed characters do not count and each malformed byte counts as one
// U+FFFD.
std::string ParseMessageText(const rapidjson::Value& value, bool keepsLink, MessageText& text)
{
    text = MessageText{};
    const rapidjson::Value* title = value.IsObject() ? Core::FindString(value, "title") : nullptr;
    if (title == nullptr)
        return "no title";
    text.title = CleanFeedText(Core::StringOf(*title), false);
    const rapidjson::Value* body = Core::FindMember(value, "body");
    if (body != nullptr) {
        if (!body->IsString())
            return "body is not text";
        text.body = CleanFeedText(Core::StringOf(*body), true);
    }
    const rapidjson::Value* button = Core::FindMember(value, "button");
    if (button != nullptr) {
        if (!button->IsString())
            return "button is not text";
        text.button = CleanFeedText(Core::StringOf(*button), false);
    }
    // Tested on the raw text, because CleanFeedText has already taken the line feeds out of
    // text.title.
    if (HasLineFeed(Core::StringOf(*title)))
        return "line break in the title";
    if (button != nullptr && HasLineFeed(Core::StringOf(*button)))
        return "line break in the button";
    const std::size_t titleLength = Utf8Length(text.title);
    if (titleLength == 0 || titleLength > 70)
        return "title empty or over 70 characters";
    if (Utf8Length(text.body) > 400)
        return "body over 400 characters";
    std::size_t lineFeeds = 0;
    for (const char c : text.body)
        lineFeeds += c == '\n' ? 1 : 0;
    // Four line feeds, so five lines, are the most that pass.
    if (lineFeeds >= 5)
        return "more than 4 line breaks in the body";
    // The type and line feed tests above have already run, so a malformed button refuses the
    // message even without a link.
    if (!keepsLink) {
        text.button.clear();
        return {};
    }
    const std::size_t buttonLength = Utf8Length(text.button);
    if (buttonLength < 1 || buttonLength > 24)
        return "a link needs a button text of 1-24 characters";
    return {};
}

bool ParseFeedTime(std::string_view text, std::int64_t& seconds, std::string& date)
{
    // YYYY-MM-DDTHH:MM, then an optional :SS, then the zone.
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Date and time take 16 characters and the zone at least one, so 17 is the minimum and
    // text[16] below can be read. The fixed positions demand leading zeros: "2026-1-05" fails in
    // the month digits.
    if (text.size() < 17 || !Digits(text, 0, 4, year) || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute))
        return false;
    std::size_t at = 16;
    if (text[at] == ':') {
        if (!Digits(text, at + 1, 2, second))
            return false;
        // With seconds the zone starts at 19. That may be the end of the text, as in
        // "2026-12-10T09:00:30", so the tests below compare `at` with the size before reading.
        at += 3;
    }
    std::int64_t offset = 0;
    if (at < text.size() && text[at] == 'Z' && at + 1 == text.size()) {
        offset = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-') && at + 6 == text.size()) {
        std::int64_t zoneHours = 0, zoneMinutes = 0;
        if (!Digits(text, at + 1, 2, zoneHours) || text[at + 3] != ':' || !Digits(text, at + 4, 2, zoneMinutes) ||
            zoneHours > 14 || zoneMinutes > 59)
            return false;
        // Seconds east of UTC: "+02:00" gives 7200 and "-02:30" gives -9000.
        offset = (zoneHours * 60 + zoneMinutes) * 60 * (text[at] == '-' ? -1 : 1);
    } else {
        return false;
    }
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Has to come before kMonthDays is indexed with month - 1.
    if (month < 1 || month > 12)
        return false;
    const std::int64_t monthDays = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day < 1 || day > monthDays || hour > 23 || minute > 59 || second > 59)
        return false;
    // The offset is subtracted to get from local time to UTC. 2026-12-10T09:00+02:00 is day 20797,
    // so 20797 * 86400 + 32400 - 7200 = 1796886000.
    seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    char buffer[16];
    // The date is the written one, not the UTC day: 2026-12-10T00:30+02:00 gives "10.12.2026"
    // although it is still December 9 in UTC.
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", static_cast<int>(day), static_cast<int>(month),
                  static_cast<int>(year));
    date = buffer;
    return true;
}

bool ReadStringList(const rapidjson::Value& object, const char* name, std::vector<std::string>& out)
{
    out.clear();
    const rapidjson::Value* member = Core::FindMember(object, name);
    if (member == nullptr)
        return true;
    if (!member->IsArray())
        return false;
    for (const auto& element : member->GetArray()) {
        if (!element.IsString()) {
            out.clear();
            return false;
        }
        out.emplace_back(Core::StringOf(element));
    }
    return true;
}

bool IsAllowedLink(std::string_view link)
{
    if (link.empty() || link.size() > 300)
        return false;
    // Only visible ASCII passes, so spaces, control characters and non-ASCII bytes are refused. So
    // is the backslash, which browsers read as a slash and which could move the end of the host.
    for (const char c : link) {
        if (c < '!' || c > '~' || c == '\\')
            return false;
    }
    static constexpr std::string_view kScheme = "https://";
    if (link.substr(0, kScheme.size()) != kScheme)
        return false;
    const std::string_view rest = link.substr(kScheme.size());
    // Everything up to the first of / ? # is compared as a whole, so a port or a user name makes
    // it differ from the listed host. The case is lowered because linkHosts is held in lower case.
    const std::string host = Core::AsciiLower(rest.substr(0, rest.find_first_of("/?#")));
    if (!Contains(CurrentFeedSettings().linkHosts, host))
        return false;
    const std::size_t question = link.find('?');
    if (question == std::string_view::npos)
        return true;
    std::string_view query = link.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view parameter = query.substr(0, amp);
        const std::string name = Core::AsciiLower(parameter.substr(0, parameter.find('=')));
        // Refuses the percent sign above all: "%67sid" decodes to "gsid" but would not equal it in
        // the test below. An empty name, as in "a=1&&b=2", passes.
        for (const char c : name) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
                return false;
        }
        // For "?a=1&GSID=2" the first round passes "a" and the second finds "gsid" and refuses the
        // link. Values are not looked at.
        if (name == "gsid" || name == "email" || name == "uid" || name == "device")
            return false;
        if (amp == std::string_view::npos)
            return true;
        query.remove_prefix(amp + 1);
    }
}

std::string CleanFeedText(std::string_view text, bool keepLineFeeds)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Surrogates decode here so that IsRemoved drops them; any other malformed
        // sequence gives one U+FFFD per byte, and the next byte is read anew.
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(text, at, Core::Utf8Surrogates::Decoded);
        if (!sequence.valid) {
            out += kReplacement;
            ++at;
            continue;
        }
        if (!IsRemoved(sequence.cp, keepLineFeeds))
            out += text.substr(at, sequence.length);
        at += sequence.length;
    }
    return out;
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // "Hír" has four bytes; the second byte of "í" is a continuation byte and adds nothing, so
        // the count is 3.
        count += byte >= 0x80 && byte <= 0xBF ? 0 : 1;
    }
    return count;
}

bool IsFeedLanguage(std::string_view text)
{
    return text == "ro" || text == "hu" || text == "en";
}

// The host's language decides only when it is Hungarian; any other code leaves the choice to the
// system languages in their given order. "de-DE" is skipped, "en-US" gives "en", and Romanian is
// the result when none fits.
std::string ChooseFeedLanguage(std::string_view hostLanguageCode, const std::vector<std::string>& systemLanguages)
{
    if (hostLanguageCode == "HUN")
        return "hu";
    for (const auto& language : systemLanguages) {
        const std::string primary =
            Core::AsciiLower(std::string_view(language).substr(0, language.find_first_of("-_")));
        if (IsFeedLanguage(primary))
            return primary;
    }
    return "ro";
}

std::string MessageTypeLabel(MessageType type, std::string_view language)
{
    // Rows follow the values of MessageType; columns are Romanian, Hungarian and English.
    static constexpr const char* kLabels[5][3] = {
        {"Noutate", "Hír", "News"},
        {"Curs", "Tanfolyam", "Course"},
        {"Mentenanță", "Karbantartás", "Maintenance"},
        {"Versiune nouă", "Új verzió", "New version"},
        {"Ofertă", "Ajánlat", "Offer"},
    };
    const auto row = static_cast<std::size_t>(type);
    // A negative value converts to a huge row and is caught as well.
    if (row >= 5)
        return {};
    // An unknown language gets the Romanian label.
    const std::size_t column = language == "hu" ? 1 : language == "en" ? 2 : 0;
    return kLabels[row][column];
}

std::string QuoteJson(std::string_view text)
{
    return Core::JsonQuote(text, Core::JsonControlEscapes::AllAsHex);
}

} // namespace Messages
