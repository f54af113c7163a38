#pragma once
// A small JSON document model: a strict reader, the readers of one member, and
// two writing helpers (a quoted string and a number), from which a writer
// assembles its text line by line. Text is bytes: UTF-8 is expected but never
// validated, decoded strings are byte strings. No state of its own; any thread.
// The string quoter, JsonQuote, is declared in core/Text.hpp (the stand-in host
// writes its JSON with it too).
#include "core/Text.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

enum class JsonKind : std::int32_t {
    Null = 0,
    Bool = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

// One JSON value, owning everything below it (copies are deep). Only the field of
// the kind is meaningful; the others keep their defaults, so two values compare
// equal exactly when they hold the same document value.
struct JsonValue {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;                         // a string's decoded bytes
    std::vector<JsonValue> items;             // an array's elements, in document order
    std::map<std::string, JsonValue> members; // an object's members by key (byte order)

    bool operator==(const JsonValue&) const = default;
};

// Reads a whole document: one value with optional white space (space, tab, line
// feed, carriage return) around it and nothing else. Values nest at most 32 deep
// below the top value; of repeated keys the last one wins. Numbers are read
// leniently ("+1", ".5", "5.", "007" are numbers) but must be finite. On failure
// `out` is null and false is returned. Never throws on bad input.
bool ParseJson(std::string_view text, JsonValue& out);

// The member `key` (compared byte for byte) of an object; null when `value` is not
// an object or has no such member.
const JsonValue* FindMember(const JsonValue& value, std::string_view key);

// The member when it is of `kind`; null otherwise.
const JsonValue* FindMember(const JsonValue& value, std::string_view key, JsonKind kind);

// The readers of one member: true and `out` set when the member is there and
// qualifies; false with `out` untouched otherwise (also when `value` is not an
// object). A string member qualifies with its bytes, a Bool member with its value.
bool ReadStringMember(const JsonValue& value, std::string_view key, std::string& out);
bool ReadBoolMember(const JsonValue& value, std::string_view key, bool& out);

// An integer member: a Number without a fraction within [low, high]. The reader's
// numbers are doubles: "2.0" and "2e0" are 2, and the bounds are compared as
// doubles (exact up to 2^53).
bool ReadIntegerMember(const JsonValue& value, std::string_view key, std::int64_t low, std::int64_t high,
                       std::int64_t& out);
bool ReadIntegerMember(const JsonValue& value, std::string_view key, std::int32_t low, std::int32_t high,
                       std::int32_t& out);

// The JSON number text of `x`: "0" for NaN and infinities; a whole number of
// magnitude below 9e15 in plain decimal ("-0.0" gives "0"); anything else in fixed
// notation with `precision` digits after the point (a negative precision counts as
// 0), full stop as the decimal point whatever the locale.
std::string JsonNumber(double x, int precision);

} // namespace Core
