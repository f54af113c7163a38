#include "core/Json.hpp"
#include "core/Text.hpp"

#include <cmath>
#include <cstddef>
#include <locale>
#include <sstream>
#include <utility>

namespace Core {

namespace {

// The top value has depth 0; a value deeper than this is refused.
constexpr int kMaxJsonDepth = 32;

// The reader's position in the text (read only, not owned).
struct JsonCursor {
    std::string_view text;
    std::size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // The byte at the position; the end of the text counts as byte 0.
    unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(text[pos]); }
};

void SkipJsonSpace(JsonCursor& c)
{
    while (!c.AtEnd()) {
        const unsigned char b = c.Peek();
        if (b != ' ' && b != '\t' && b != '\n' && b != '\r') {
            return;
        }
        ++c.pos;
    }
}

// Consumes exactly `word` (a literal) or fails.
bool ConsumeJsonWord(JsonCursor& c, std::string_view word)
{
    if (c.text.substr(c.pos, word.size()) != word) {
        return false;
    }
    c.pos += word.size();
    return true;
}

// Four hexadecimal digits at the position, as a UTF-16 code unit.
bool ReadJsonHex4(JsonCursor& c, std::uint32_t& unit)
{
    if (c.text.size() - c.pos < 4) {
        return false;
    }
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(static_cast<char>(c.Peek()));
        if (digit < 0) {
            return false;
        }
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
        ++c.pos;
    }
    return true;
}

// The code point of a \u escape whose "\u" has been read; a high surrogate must be
// followed at once by the escape of a low one.
bool ReadJsonUnicodeEscape(JsonCursor& c, std::uint32_t& cp)
{
    std::uint32_t u = 0;
    if (!ReadJsonHex4(c, u)) {
        return false;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) {
        return false; // a low surrogate on its own
    }
    if (u < 0xD800 || u > 0xDBFF) {
        cp = u;
        return true;
    }
    if (c.text.size() - c.pos < 6 || c.text[c.pos] != '\\' || c.text[c.pos + 1] != 'u') {
        return false;
    }
    c.pos += 2;
    std::uint32_t v = 0;
    if (!ReadJsonHex4(c, v) || v < 0xDC00 || v > 0xDFFF) {
        return false;
    }
    cp = 0x10000 + (u - 0xD800) * 0x400 + (v - 0xDC00);
    return true;
}

// The position is on the opening quotation mark.
bool ParseJsonString(JsonCursor& c, std::string& out)
{
    out.clear();
    ++c.pos;
    while (!c.AtEnd()) {
        const unsigned char b = c.Peek();
        ++c.pos;
        if (b == '"') {
            return true;
        }
        if (b < 0x20) {
            return false; // raw control characters are not allowed inside strings
        }
        if (b != '\\') {
            out += static_cast<char>(b);
            continue;
        }
        if (c.AtEnd()) {
            return false;
        }
        const unsigned char e = c.Peek();
        ++c.pos;
        switch (e) {
        case '"':
        case '\\':
        case '/': out += static_cast<char>(e); break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t cp = 0;
            if (!ReadJsonUnicodeEscape(c, cp)) {
                return false;
            }
            AppendUtf8(out, cp);
            break;
        }
        default: return false;
        }
    }
    return false; // no closing quotation mark
}

bool IsJsonNumberByte(unsigned char b)
{
    return (b >= '0' && b <= '9') || b == '.' || b == 'e' || b == 'E' || b == '+' || b == '-';
}

// A run of number bytes, converted by the classic locale's stream extraction of a
// double; the extraction must use up the whole run and give a finite value.
bool ParseJsonNumber(JsonCursor& c, double& out)
{
    const std::size_t start = c.pos;
    if (c.Peek() == '-') {
        ++c.pos;
    }
    while (!c.AtEnd() && IsJsonNumberByte(c.Peek())) {
        ++c.pos;
    }
    if (c.pos == start) {
        return false;
    }
    std::istringstream in{std::string(c.text.substr(start, c.pos - start))};
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail() || !std::isfinite(value) || in.peek() != std::istringstream::traits_type::eof()) {
        return false;
    }
    out = value;
    return true;
}

bool ParseJsonValue(JsonCursor& c, JsonValue& out, int depth);

// The position is on the left square bracket.
bool ParseJsonArray(JsonCursor& c, JsonValue& out, int depth)
{
    out.kind = JsonKind::Array;
    ++c.pos;
    SkipJsonSpace(c);
    if (c.Peek() == ']') {
        ++c.pos;
        return true;
    }
    for (;;) {
        SkipJsonSpace(c);
        JsonValue item;
        if (!ParseJsonValue(c, item, depth + 1)) {
            return false;
        }
        out.items.push_back(std::move(item));
        SkipJsonSpace(c);
        const unsigned char b = c.Peek();
        if (b == ']') {
            ++c.pos;
            return true;
        }
        if (b != ',') {
            return false;
        }
        ++c.pos;
    }
}

// The position is on the left curly bracket.
bool ParseJsonObject(JsonCursor& c, JsonValue& out, int depth)
{
    out.kind = JsonKind::Object;
    ++c.pos;
    SkipJsonSpace(c);
    if (c.Peek() == '}') {
        ++c.pos;
        return true;
    }
    for (;;) {
        SkipJsonSpace(c);
        if (c.Peek() != '"') {
            return false;
        }
        std::string key;
        if (!ParseJsonString(c, key)) {
            return false;
        }
        SkipJsonSpace(c);
        if (c.Peek() != ':') {
            return false;
        }
        ++c.pos;
        SkipJsonSpace(c);
        JsonValue value;
        if (!ParseJsonValue(c, value, depth + 1)) {
            return false;
        }
        out.members.insert_or_assign(std::move(key), std::move(value)); // the last one wins
        SkipJsonSpace(c);
        const unsigned char b = c.Peek();
        if (b == '}') {
            ++c.pos;
            return true;
        }
        if (b != ',') {
            return false;
        }
        ++c.pos;
    }
}

bool ParseJsonValue(JsonCursor& c, JsonValue& out, int depth)
{
    if (depth > kMaxJsonDepth) {
        return false;
    }
    out = JsonValue{};
    switch (c.Peek()) {
    case '"': out.kind = JsonKind::String; return ParseJsonString(c, out.text);
    case '[': return ParseJsonArray(c, out, depth);
    case '{': return ParseJsonObject(c, out, depth);
    case 't':
        out.kind = JsonKind::Bool;
        out.boolean = true;
        return ConsumeJsonWord(c, "true");
    case 'f': out.kind = JsonKind::Bool; return ConsumeJsonWord(c, "false");
    case 'n': return ConsumeJsonWord(c, "null");
    default: out.kind = JsonKind::Number; return ParseJsonNumber(c, out.number);
    }
}

} // namespace

bool ParseJson(std::string_view text, JsonValue& out)
{
    // Built aside and moved in at the end: `text` may view into `out`.
    JsonCursor c{text, 0};
    JsonValue value;
    SkipJsonSpace(c);
    bool ok = ParseJsonValue(c, value, 0);
    if (ok) {
        SkipJsonSpace(c);
        ok = c.AtEnd();
    }
    out = ok ? std::move(value) : JsonValue{};
    return ok;
}

const JsonValue* FindMember(const JsonValue& value, std::string_view key)
{
    if (value.kind != JsonKind::Object) {
        return nullptr;
    }
    const auto it = value.members.find(std::string(key));
    return it == value.members.end() ? nullptr : &it->second;
}

const JsonValue* FindMember(const JsonValue& value, std::string_view key, JsonKind kind)
{
    const JsonValue* member = FindMember(value, key);
    return member != nullptr && member->kind == kind ? member : nullptr;
}

bool ReadStringMember(const JsonValue& value, std::string_view key, std::string& out)
{
    const JsonValue* member = FindMember(value, key, JsonKind::String);
    if (member == nullptr) {
        return false;
    }
    out = member->text;
    return true;
}

bool ReadBoolMember(const JsonValue& value, std::string_view key, bool& out)
{
    const JsonValue* member = FindMember(value, key, JsonKind::Bool);
    if (member == nullptr) {
        return false;
    }
    out = member->boolean;
    return true;
}

bool ReadIntegerMember(const JsonValue& value, std::string_view key, std::int64_t low, std::int64_t high,
                       std::int64_t& out)
{
    // 2^63: the first double beyond the signed 64-bit range.
    constexpr double kInt64End = 9223372036854775808.0;
    const JsonValue* member = FindMember(value, key, JsonKind::Number);
    if (member == nullptr) {
        return false;
    }
    const double n = member->number;
    if (std::floor(n) != n || n < static_cast<double>(low) || n > static_cast<double>(high) || n < -kInt64End ||
        n >= kInt64End) {
        return false;
    }
    out = static_cast<std::int64_t>(n);
    return true;
}

bool ReadIntegerMember(const JsonValue& value, std::string_view key, std::int32_t low, std::int32_t high,
                       std::int32_t& out)
{
    std::int64_t wide = 0;
    if (!ReadIntegerMember(value, key, std::int64_t{low}, std::int64_t{high}, wide)) {
        return false;
    }
    out = static_cast<std::int32_t>(wide);
    return true;
}

std::string JsonNumber(double x, int precision)
{
    if (!std::isfinite(x)) {
        return "0";
    }
    if (x == std::floor(x) && std::fabs(x) < 9e15) {
        return std::to_string(static_cast<std::int64_t>(x)); // -0.0 gives "0"
    }
    return FixedDecimals(x, precision); // a negative precision counts as 0
}

} // namespace Core
