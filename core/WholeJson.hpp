#pragma once
// Reading one JSON document from a whole text: the documents that come from the
// download server, their caches and the feed's state file.
#include <rapidjson/document.h>

#include <cstdint>
#include <string_view>

namespace Core {

// True when `text` (after an optional UTF-8 byte-order mark) holds exactly one
// JSON value with nothing but white space after it. A NUL byte anywhere outside
// the value is refused like any other trailing character.
bool ParseWholeJson(std::string_view text, rapidjson::Document& document);

// A member by exact name (the first when a name occurs twice); nullptr when absent.
const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* name);

// The member when it is a string, else nullptr.
const rapidjson::Value* FindString(const rapidjson::Value& object, const char* name);

// True and `out` set when the member is a JSON integer (no fraction or exponent)
// within the signed 64-bit range.
bool ReadInt64Member(const rapidjson::Value& object, const char* name, std::int64_t& out);

} // namespace Core
