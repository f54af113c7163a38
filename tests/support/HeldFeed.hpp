#pragma once
// Feeds held in memory for the tests of the page, the rail and the cycle: a
// number of messages that are visible now, built field by field.
#include "messages/Messages.hpp"
#include "platform/Clock.hpp"

#include <cstdint>
#include <string>

namespace TestSupport {

// A news message shown from an hour before `now` to a day after it, with a
// title in Romanian (and the other fields as given).
inline Messages::FeedMessage VisibleMessage(const std::string& id, std::int64_t now, const std::string& title = "",
                                            const std::string& body = "", const std::string& link = "")
{
    Messages::FeedMessage message;
    message.id = id;
    message.from = now - 3600;
    message.until = now + 86400;
    message.fromDate = "16.12.2026";
    message.texts["ro"] = {title.empty() ? "Mesaj " + id : title, body, link.empty() ? "" : "Deschide"};
    message.link = link;
    return message;
}

// `count` visible messages m1, m2, ..., none of them read, each with `body`.
inline Messages::Feed FeedOfVisibleMessages(int count, std::int64_t now, const std::string& body = "",
                                            std::int64_t sequence = 1)
{
    Messages::Feed feed;
    feed.sequence = sequence;
    for (int i = 1; i <= count; ++i)
        feed.messages.push_back(VisibleMessage("m" + std::to_string(i), now, "", body));
    return feed;
}

// The feed held as checked just now, so the daily check is not due.
inline void HoldUnreadMessages(int count, const std::string& body = "")
{
    const auto now = static_cast<std::int64_t>(Platform::WallClockNow());
    Messages::HoldFeedForTesting(FeedOfVisibleMessages(count, now, body), now);
}

// About eight lines of text at the page's width: two such messages fill the
// height the page gives expanded messages.
inline std::string LongBody()
{
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += "lorem ipsum ";
    return body;
}

} // namespace TestSupport
