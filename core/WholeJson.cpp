/*
 * Parses a whole text as one JSON document and reads typed members out of the result.
 * ParseWholeJson fills the caller's document; the readers then look members up in it, each going
 * through FindMember and adding its own type check. The pointers they return point into that
 * document, so they hold only while it lives unchanged.
 */
#include "core/WholeJson.hpp"

#include <rapidjson/memorystream.h>

namespace Core {

bool ParseWholeJson(std::string_view text, rapidjson::Document& document)
{
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    // Stop after the root so that what follows it is checked here, over the whole
    // length: the parser itself would take a NUL byte for the end of the text.
    // Iterative parsing: deep nesting costs heap, not stack.
    rapidjson::MemoryStream stream(text.data(), text.size());
    document.ParseStream<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag, rapidjson::UTF8<>>(stream);
    if (document.HasParseError())
        return false;
    // Tell is the offset just after the root value. For "{} x" it is 2: the blank passes and the
    // "x" refuses the text. The document already holds the root by then, so on false the caller
    // must not use it.
    for (std::size_t i = stream.Tell(); i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view name)
{
    if (!object.IsObject())
        return nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        // Compared with the stored length, so a name holding a NUL is not cut short and a prefix
        // doesn't match.
        if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == name)
            return &it->value;
    }
    return nullptr;
}

const rapidjson::Value* FindString(const rapidjson::Value& object, std::string_view name)
{
    const rapidjson::Value* value = FindMember(object, name);
    return value != nullptr && value->IsString() ? value : nullptr;
}

bool ReadStringMember(const rapidjson::Value& object, std::string_view name, std::string& out)
{
    const rapidjson::Value* value = FindString(object, name);
    if (value == nullptr)
        return false;
    // Built from pointer and length, because a string value may hold NUL bytes.
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

bool ReadBoolMember(const rapidjson::Value& object, std::string_view name, bool& out)
{
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsBool())
        return false;
    out = value->GetBool();
    return true;
}

bool ReadInt64Member(const rapidjson::Value& object, std::string_view name, std::int64_t& out)
{
    const rapidjson::Value* value = FindMember(object, name);
    // 1.0 is a double to the parser and 9223372036854775808 is one too large; both are refused.
    if (value == nullptr || !value->IsInt64())
        return false;
    out = value->GetInt64();
    return true;
}

} // namespace Core
