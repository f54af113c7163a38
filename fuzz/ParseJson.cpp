// ParseJson on any bytes. Checks: a refused document leaves null; an accepted one
// nests at most 32 deep; written out again with JsonQuote and JsonNumber it reads
// back as the same value, and writing that gives the same text.
#include "core/Json.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Enough digits after the point for the exact decimal expansion of every double
// (the smallest step of a double is 2^-1074): the number text reads back exactly.
constexpr int kExactDigits = 1074;

void Write(const Core::JsonValue& v, std::string& out)
{
    switch (v.kind) {
    case Core::JsonKind::Null: out += "null"; break;
    case Core::JsonKind::Bool: out += v.boolean ? "true" : "false"; break;
    case Core::JsonKind::Number: out += Core::JsonNumber(v.number, kExactDigits); break;
    case Core::JsonKind::String: out += Core::JsonQuote(v.text); break;
    case Core::JsonKind::Array: {
        out += '[';
        const char* separator = "";
        for (const Core::JsonValue& item : v.items) {
            out += separator;
            Write(item, out);
            separator = ",";
        }
        out += ']';
        break;
    }
    case Core::JsonKind::Object: {
        out += '{';
        const char* separator = "";
        for (const auto& [key, value] : v.members) {
            out += separator;
            out += Core::JsonQuote(key);
            out += ':';
            Write(value, out);
            separator = ",";
        }
        out += '}';
        break;
    }
    }
}

int MaxDepth(const Core::JsonValue& v)
{
    int deepest = 0;
    for (const Core::JsonValue& item : v.items) {
        const int d = 1 + MaxDepth(item);
        deepest = d > deepest ? d : deepest;
    }
    for (const auto& member : v.members) {
        const int d = 1 + MaxDepth(member.second);
        deepest = d > deepest ? d : deepest;
    }
    return deepest;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    Core::JsonValue value;
    value.kind = Core::JsonKind::String;
    value.text = "left over";
    if (!Core::ParseJson(input, value)) {
        Check(value == Core::JsonValue{});
        return 0;
    }
    Check(MaxDepth(value) <= 32);

    std::string text;
    Write(value, text);
    Core::JsonValue again;
    Check(Core::ParseJson(text, again));
    Check(again == value); // numbers compare exactly; -0 is written as 0, which compares equal
    std::string second;
    Write(again, second);
    Check(second == text);
    return 0;
}
