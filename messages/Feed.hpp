#pragma once
// The maker's notification feed "messages.json" as the add-on accepts it: the
// signed envelope, the feed document, its messages with every rule and limit,
// text cleaning, links, times, the feed languages and the type labels. Pure:
// refusals are texts (empty = accepted); nothing is thrown, read or logged.
#include "core/SignedEnvelope.hpp"

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Messages {

enum class MessageType : std::int32_t {
    News = 0,
    Course = 1,
    Maintenance = 2,
    Update = 3,
    Offer = 4,
};

struct MessageText {
    std::string title;  // 1 to 70 code points, no line feed
    std::string body;   // at most 400 code points and 4 line feeds
    std::string button; // 1 to 24 code points with a kept link, else empty
};

struct FeedMessage {
    std::string id;
    MessageType type = MessageType::News;
    bool important = false;
    std::int64_t from = 0; // seconds since 1970-01-01T00:00:00Z
    std::int64_t until = 0;
    std::string fromDate; // "dd.mm.yyyy" of the written local date
    std::vector<std::int32_t> archicad;
    std::vector<std::string> os;
    std::string versionMin;
    std::string versionBelow;
    std::vector<std::string> languages;
    std::map<std::string, MessageText> texts; // always holds "ro"
    std::string link;
};

struct Feed {
    std::int64_t sequence = 0;
    std::vector<FeedMessage> messages;
    std::vector<std::string> leftOut;
    std::vector<std::string> notes;
};

using FeedSignatureCheck = Core::EnvelopeSignatureCheck;

constexpr std::size_t kMaxEnvelopeBytes = 98304;
constexpr std::size_t kMaxPayloadBytes = 65536;
constexpr std::size_t kMaxFeedMessages = 20;
constexpr std::int64_t kMaxMessageWindowSeconds = 31622400;

// The envelope's checks in order; `payload` holds the decoded feed bytes when it
// is accepted. `keyId` gets the envelope's key id as it may be shown (ShownKeyId).
std::string CheckEnvelope(std::string_view envelope, const Core::EnvelopeKeyList& keys, const FeedSignatureCheck& check,
                          std::string& payload, std::string& keyId);

// CheckEnvelope, ParseFeed of the payload and the sequence test.
std::string ReadSignedFeed(std::string_view envelope, const Core::EnvelopeKeyList& keys,
                           const FeedSignatureCheck& check, std::int64_t highestSequenceSeen, Feed& feed,
                           std::string& keyId);

bool ParseFeed(std::string_view payload, Feed& feed, std::string& reason);
std::string ParseMessage(const rapidjson::Value& value, FeedMessage& message, std::vector<std::string>& notes);
std::string ParseMessageText(const rapidjson::Value& value, bool keepsLink, MessageText& text);

// "YYYY-MM-DDTHH:MM[:SS]" then "Z" or "+HH:MM" / "-HH:MM".
bool ParseFeedTime(std::string_view text, std::int64_t& seconds, std::string& date);

// True with the strings of an array member (empty when absent); false when the
// member is not an array of strings.
bool ReadStringList(const rapidjson::Value& object, const char* name, std::vector<std::string>& out);

// An https link to one of the settings' link hosts without tracking parameters.
bool IsAllowedLink(std::string_view link);

// The text with control, bidirectional and other invisible formatting characters
// removed. UTF-8 is decoded strictly; each byte that is not part of a well-formed
// sequence becomes U+FFFD, so no removed character can pass in a broken form.
std::string CleanFeedText(std::string_view text, bool keepLineFeeds);

// Code points of UTF-8 text: the bytes that are not continuation bytes.
std::size_t Utf8Length(std::string_view text);

bool IsFeedLanguage(std::string_view text);
std::string ChooseFeedLanguage(std::string_view hostLanguageCode, const std::vector<std::string>& systemLanguages);
std::string MessageTypeLabel(MessageType type, std::string_view language);

// A JSON string literal of the bytes: \" \\ and \u00xx for bytes below 32.
std::string QuoteJson(std::string_view text);

} // namespace Messages
