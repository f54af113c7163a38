// The feed document, its texts, links and times, and the state and cache files
// on any bytes.
// Checks: accepted messages keep every limit; cleaned text is well-formed UTF-8
// that cleaning leaves as it is; the state file's format reads back the same.
#include "messages/Feed.hpp"
#include "messages/MessageState.hpp"
#include "messages/Messages.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Aborts rather than using assert, so a broken rule still ends the run when NDEBUG is defined.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Lengths go through Utf8Length, while the id's limit of 40 below is on size(), in bytes. hasLink
// ties the two optional parts together: a button text must be there exactly when the message has a
// link.
void CheckText(const Messages::MessageText& text, bool hasLink)
{
    const std::size_t title = Messages::Utf8Length(text.title);
    Check(title >= 1 && title <= 70 && text.title.find('\n') == std::string::npos);
    Check(Messages::Utf8Length(text.body) <= 400);
    Check(hasLink ? !text.button.empty() : text.button.empty());
    // Cleaning an accepted text again must change nothing, so the parser has to store texts
    // already cleaned, the title with false and the body with true.
    Check(Messages::CleanFeedText(text.title, false) == text.title);
    Check(Messages::CleanFeedText(text.body, true) == text.body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    using namespace Messages;

    Feed feed;
    std::string reason;
    if (ParseFeed(input, feed, reason)) {
        Check(feed.sequence >= 1 && feed.messages.size() <= 20 && reason.empty());
        for (const FeedMessage& m : feed.messages) {
            Check(!m.id.empty() && m.id.size() <= 40 && m.from < m.until && m.until - m.from <= 31622400);
            Check(m.texts.count("ro") == 1);
            Check(m.link.empty() || IsAllowedLink(m.link));
            for (const auto& [language, text] : m.texts)
                CheckText(text, !m.link.empty());
        }
    } else {
        // A refusal must leave no messages behind, even when the fault comes after some good ones,
        // and must give a reason.
        Check(feed.messages.empty() && !reason.empty());
    }

    const std::string cleaned = CleanFeedText(input, true);
    Check(CleanFeedText(cleaned, true) == cleaned);
    // The result is dropped, as any answer is allowed; the call only has to return.
    IsAllowedLink(input);
    std::int64_t seconds = 0;
    std::string date;
    ParseFeedTime(input, seconds, date);

    MessageState state;
    if (ParseMessageState(input, state)) {
        const std::string text = FormatMessageState(state);
        MessageState again;
        Check(ParseMessageState(text, again));
        // Compares texts, not the input, which may be accepted in a form the formatter would write
        // differently.
        Check(FormatMessageState(again) == text);
    }

    FeedCacheFile cache;
    if (ParseFeedCache(input, "https://download.talvero.example/download/one/messages.json", cache)) {
        Feed cached;
        std::string keyId;
        // Runs only for an accepted cache file, with the sequence that file itself holds; the
        // outcome is not checked.
        ReadSignedFeed(cache.feed, BuildKeys(), &VerifySignatureFn, cache.highestSequence, cached, keyId);
    }
    return 0;
}
