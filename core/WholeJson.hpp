#pragma once
// Reading one JSON document from a whole text: the documents that come from the
// download server, their caches and the feed's state file.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Core {

// True when `text` (after an optional UTF-8 byte-order mark) holds exactly one
// JSON value with nothing but white space after it. A NUL byte anywhere outside
// the value is refused like any other trailing character.
bool ParseWholeJson(std::string_view text, rapidjson::Document& document);

// The readers of one member, as core/Json.hpp has them for its own documents:
// a member is found by exact name (the first when a name occurs twice), and a
// Read... function gives true and sets `out` when the member is there and
// qualifies, false with `out` untouched otherwise (also when `object` is not an
// object).

// The bytes of a string value (NULs included).
inline std::string_view StringOf(const rapidjson::Value& value)
{
    return {value.GetString(), value.GetStringLength()};
}

// The member; nullptr when absent.
const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view name);

// The member when it is a string, else nullptr.
const rapidjson::Value* FindString(const rapidjson::Value& object, std::string_view name);

// A string member, its bytes.
bool ReadStringMember(const rapidjson::Value& object, std::string_view name, std::string& out);

// A true or false member.
bool ReadBoolMember(const rapidjson::Value& object, std::string_view name, bool& out);

// A JSON integer (no fraction or exponent) within the signed 64-bit range.
bool ReadInt64Member(const rapidjson::Value& object, std::string_view name, std::int64_t& out);

} // namespace Core
