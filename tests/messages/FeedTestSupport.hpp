/*
 * Builds feed JSON by joining raw text, so that a test can put in wrong types or leave members
 * out. A message starts from Valid, is altered through chained Set and Drop calls and is turned
 * into text by Json. FeedJson then wraps such texts in a feed; no step here checks or escapes what
 * it is given.
 */
#pragma once
// Feed documents for the tests: a message built member by member (raw JSON
// texts, in order) and a feed around a list of messages.
#include <string>
#include <utility>
#include <vector>

namespace FeedTests {

struct MessageJson {
    std::vector<std::pair<std::string, std::string>> members;

    // A valid news message, from 2026-12-10T07:00Z to 2026-12-31T21:59Z.
    static MessageJson Valid(const std::string& id = "m-1")
    {
        MessageJson m;
        m.Set("id", "\"" + id + "\"");
        m.Set("type", "\"news\"");
        m.Set("from", "\"2026-12-10T09:00+02:00\"");
        m.Set("until", "\"2026-12-31T23:59+02:00\"");
        m.Set("text", "{\"ro\": {\"title\": \"Salut\", \"body\": \"Corp\"}}");
        return m;
    }
    // Replaces a known member in its place and appends a new one, so a name set twice appears once
    // and the order holds.
    MessageJson& Set(const std::string& name, const std::string& raw)
    {
        for (auto& member : members) {
            if (member.first == name) {
                member.second = raw;
                return *this;
            }
        }
        members.emplace_back(name, raw);
        return *this;
    }
    MessageJson& Drop(const std::string& name)
    {
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->first == name) {
                members.erase(it);
                break;
            }
        }
        return *this;
    }
    std::string Json() const
    {
        std::string out = "{";
        // The text starts as "{", so a size above 1 means that a member is already there and a
        // comma is due.
        for (const auto& [name, raw] : members)
            out += (out.size() > 1 ? ", \"" : "\"") + name + "\": " + raw;
        return out + "}";
    }
};

inline std::string FeedJson(const std::vector<std::string>& messages, const std::string& sequence = "9")
{
    std::string list;
    for (const auto& m : messages)
        list += (list.empty() ? "" : ", ") + m;
    return "{\"schema\": 1, \"kind\": \"talvero-one-messages\", \"sequence\": " + sequence + ", \"messages\": [" +
           list + "]}";
}

} // namespace FeedTests
