/*
 * Builds JSON values for tests from one-line calls, then compares, measures and prints them. Each
 * builder starts from a default value and fills in the kind and its one payload, which keeps
 * unused fields equal for SameJson. Comparison, text and depth all recurse through items and
 * members, and PrintTo hands the text to GoogleTest.
 */
#pragma once
// Building, comparing and printing JSON values in tests.
#include "core/Json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace JsonTest {

using Core::JsonKind;
using Core::JsonValue;

inline JsonValue Null()
{
    return JsonValue{};
}

inline JsonValue Bool(bool b)
{
    JsonValue v;
    v.kind = JsonKind::Bool;
    v.boolean = b;
    return v;
}

inline JsonValue Num(double x)
{
    JsonValue v;
    v.kind = JsonKind::Number;
    v.number = x;
    return v;
}

inline JsonValue Str(std::string text)
{
    JsonValue v;
    v.kind = JsonKind::String;
    v.text = std::move(text);
    return v;
}

inline JsonValue Arr(std::initializer_list<JsonValue> items)
{
    JsonValue v;
    v.kind = JsonKind::Array;
    v.items = items;
    return v;
}

inline JsonValue Obj(std::initializer_list<std::pair<const std::string, JsonValue>> members)
{
    JsonValue v;
    v.kind = JsonKind::Object;
    // The list's pairs have const keys, the element type of a standard map, so they are assigned
    // without conversion.
    v.members = members;
    return v;
}

// Equal values, numbers compared bit for bit (so 0 and -0 differ).
inline bool SameJson(const JsonValue& a, const JsonValue& b)
{
    // Every field is compared whatever the kind, so a leftover payload counts as a difference. The
    // size checks must come first: the loops below index `b` and advance `ib` without an end
    // check.
    if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text || a.items.size() != b.items.size() ||
        a.members.size() != b.members.size() || std::memcmp(&a.number, &b.number, sizeof a.number) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!SameJson(a.items[i], b.items[i])) {
            return false;
        }
    }
    auto ib = b.members.begin();
    for (const auto& [key, value] : a.members) {
        if (key != ib->first || !SameJson(value, ib->second)) {
            return false;
        }
        ++ib;
    }
    return true;
}

// A readable text of a value: strings quoted, numbers to 17 significant digits.
inline std::string Describe(const JsonValue& v)
{
    switch (v.kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return v.boolean ? "true" : "false";
    case JsonKind::Number: {
        // The longest output, such as -1.2345678901234567e-308, takes 24 characters and the
        // closing zero.
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", v.number);
        return buffer;
    }
    case JsonKind::String: return Core::JsonQuote(v.text);
    case JsonKind::Array: {
        std::string out = "[";
        for (const JsonValue& item : v.items) {
            // A size above 1 means an element already follows the bracket: "[", "[1", "[1,null",
            // then "]".
            out += (out.size() > 1 ? "," : "") + Describe(item);
        }
        return out + "]";
    }
    case JsonKind::Object: {
        std::string out = "{";
        for (const auto& [key, value] : v.members) {
            out += (out.size() > 1 ? "," : "") + Core::JsonQuote(key) + ":" + Describe(value);
        }
        return out + "}";
    }
    }
    // Reached only when kind holds none of the values above.
    return "(kind " + std::to_string(static_cast<int>(v.kind)) + ")";
}

// The greatest depth of a value inside `v` (the top value has depth 0).
inline int MaxDepth(const JsonValue& v)
{
    // Scalars and empty containers stay at 0. For [[1]] the inner array gives 1 and the outer one
    // 2.
    int deepest = 0;
    for (const JsonValue& item : v.items) {
        deepest = std::max(deepest, 1 + MaxDepth(item));
    }
    for (const auto& member : v.members) {
        deepest = std::max(deepest, 1 + MaxDepth(member.second));
    }
    return deepest;
}

// Document bytes for a failure message: printable ASCII as it is, the rest as \xNN.
inline std::string Printable(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as ffffffe9.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F) {
            out += ch;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", b);
            out += buffer;
        }
    }
    return out;
}

} // namespace JsonTest

namespace Core {

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// JsonValue.
inline void PrintTo(const JsonValue& v, std::ostream* os)
{
    *os << JsonTest::Describe(v);
}

} // namespace Core
