/*
 * Serves a registry tree from a JSON file that an environment variable names. Opening a key reads
 * and parses the file, checks the whole tree, walks down to the key and copies its subkey names
 * and values into a map of handles. Enumerating and closing work on that copy alone, so a later
 * change to the file shows only in keys opened afterwards. Checking and opening share ReadValue,
 * which lets the opening step skip errors the check has ruled out. One mutex guards the map and
 * the handle counter.
 */
#include "platform/Registry.hpp"

#include "core/Text.hpp"
#include "platform/Environment.hpp"
#include "platform/Files.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <unicode/ustring.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace Platform::Registry {
namespace {

// The data holds raw bytes: strings as UTF-16 with the low byte first and terminators included,
// numbers with the low byte first.
struct Value {
    std::u16string name;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
};

// What an open key shows: read once, when it is opened.
struct OpenKey {
    std::vector<std::u16string> subKeys;
    std::vector<Value> values;
};

std::mutex& HandlesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold HandlesMutex for as long as the map or a reference into it is in use, since CloseKey on
// another thread may erase the entry.
std::map<KeyHandle, OpenKey>& Handles()
{
    static std::map<KeyHandle, OpenKey> handles;
    return handles;
}

// Guarded by HandlesMutex. It is raised before use, so the first handle is 0x101, clear of the
// zero that OpenCurrentUserKey leaves on failure.
KeyHandle gNextHandle = 0x100;

// A strict conversion: malformed UTF-8 gives no value instead of replacement characters.
std::optional<std::u16string> FromUtf8(std::string_view text)
{
    // A UTF-8 byte never yields more than one UTF-16 unit, so the text's size is enough, plus one
    // for the terminator: a three-byte character becomes one unit, a four-byte one becomes two.
    std::u16string out(text.size() + 1, u'\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), static_cast<std::int32_t>(out.size()), &length, text.data(),
                  static_cast<std::int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Folds ASCII letters only: "Software" matches "SOFTWARE", but an umlaut in the other case does
// not match.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

// Writes the low byte first whatever the machine's byte order, then a two-byte NUL: "A" becomes 41
// 00 00 00.
void AppendUtf16(std::vector<std::uint8_t>& data, std::u16string_view text)
{
    for (char16_t unit : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
}

// This table and kTypes are read with the same index, so an entry added to one needs its partner
// at the same place in the other.
const char* const kTypeNames[] = {"REG_NONE",  "REG_SZ",       "REG_EXPAND_SZ", "REG_BINARY",
                                  "REG_DWORD", "REG_MULTI_SZ", "REG_QWORD"};
constexpr ValueType kTypes[] = {ValueType::None,  ValueType::String,      ValueType::ExpandString, ValueType::Binary,
                                ValueType::Dword, ValueType::MultiString, ValueType::Qword};

// One value of the file; the reason when it is malformed.
std::optional<std::string> ReadValue(const rapidjson::Value& item, Value& out)
{
    // The data is appended to out, so the caller must pass a fresh Value; after a failure it may
    // be half filled.
    if (!item.IsObject() || !item.HasMember("name") || !item["name"].IsString() || !item.HasMember("type") ||
        !item["type"].IsString())
        return "a value needs a string \"name\" and \"type\"";
    const std::optional<std::u16string> name = FromUtf8({item["name"].GetString(), item["name"].GetStringLength()});
    if (!name)
        return "a value name is not UTF-8";
    out.name = *name;
    const std::string_view type(item["type"].GetString(), item["type"].GetStringLength());
    bool known = false;
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i)
        if (type == kTypeNames[i]) {
            out.type = kTypes[i];
            known = true;
        }
    if (!known)
        return "unknown value type " + std::string(type);
    // REG_BINARY and REG_NONE may leave "data" out and then hold no bytes; the other types refuse
    // the null pointer.
    const rapidjson::Value* data = item.HasMember("data") ? &item["data"] : nullptr;
    switch (out.type) {
    case ValueType::String:
    case ValueType::ExpandString: {
        if (data == nullptr || !data->IsString())
            return "a string value needs a string \"data\"";
        const std::optional<std::u16string> text = FromUtf8({data->GetString(), data->GetStringLength()});
        if (!text)
            return "a string value is not UTF-8";
        AppendUtf16(out.data, *text);
        break;
    }
    case ValueType::MultiString:
        if (data == nullptr || !data->IsArray())
            return "a REG_MULTI_SZ value needs an array of strings";
        for (const rapidjson::Value& part : data->GetArray()) {
            if (!part.IsString())
                return "a REG_MULTI_SZ value needs an array of strings";
            const std::optional<std::u16string> text = FromUtf8({part.GetString(), part.GetStringLength()});
            if (!text)
                return "a string value is not UTF-8";
            AppendUtf16(out.data, *text);
        }
        // One more empty unit ends the list: "a" and "b" give 61 00 00 00 62 00 00 00 00 00, and
        // an empty array gives just 00 00.
        out.data.push_back(0);
        out.data.push_back(0);
        break;
    case ValueType::Dword:
    case ValueType::Qword: {
        // IsUint64 also refuses a number written with a fraction, such as 1.0.
        if (data == nullptr || !data->IsUint64())
            return "a number value needs a non-negative number";
        const std::uint64_t number = data->GetUint64();
        const int bytes = out.type == ValueType::Dword ? 4 : 8;
        if (bytes == 4 && number > 0xFFFFFFFFu)
            return "a REG_DWORD value is larger than 32 bits";
        // Low byte first: 258 as a REG_DWORD becomes 02 01 00 00.
        for (int i = 0; i < bytes; ++i)
            out.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
        break;
    }
    case ValueType::Binary:
    case ValueType::None: {
        if (data == nullptr)
            break;
        // The even length keeps hex[i + 1] below inside the text; "0AFF" becomes the two bytes 0A
        // and FF.
        if (!data->IsString() || data->GetStringLength() % 2 != 0)
            return "a binary value needs pairs of hexadecimal digits";
        const char* hex = data->GetString();
        for (std::size_t i = 0; i < data->GetStringLength(); i += 2) {
            const int hi = Core::HexDigitValue(hex[i]);
            const int lo = Core::HexDigitValue(hex[i + 1]);
            if (hi < 0 || lo < 0)
                return "a binary value needs pairs of hexadecimal digits";
            out.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        break;
    }
    }
    return std::nullopt;
}

// Walks the whole tree below the key, the root being depth 0, and returns the first problem, or
// nothing when there is none. OpenCurrentUserKey depends on it: it reads "keys", "values" and
// "denied" without testing their kinds again.
std::optional<std::string> CheckKey(const rapidjson::Value& key, int depth)
{
    if (!key.IsObject())
        return "a key must be an object";
    // Depth 64 still passes and 65 is refused, which bounds this function's recursion.
    if (depth > 64)
        return "the keys nest too deep";
    if (key.HasMember("denied") && !key["denied"].IsBool())
        return "\"denied\" must be true or false";
    if (key.HasMember("values")) {
        if (!key["values"].IsArray())
            return "\"values\" must be an array";
        for (const rapidjson::Value& item : key["values"].GetArray()) {
            // Only the reason counts here; the decoded value is thrown away.
            Value value;
            if (auto why = ReadValue(item, value))
                return why;
        }
    }
    if (key.HasMember("keys")) {
        if (!key["keys"].IsObject())
            return "\"keys\" must be an object";
        for (const auto& member : key["keys"].GetObject()) {
            // OpenCurrentUserKey dereferences the converted names without a test, which is valid
            // only because of this check.
            if (!FromUtf8({member.name.GetString(), member.name.GetStringLength()}))
                return "a key name is not UTF-8";
            if (auto why = CheckKey(member.value, depth + 1))
                return why;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckDocument(const rapidjson::Document& document)
{
    if (!document.IsObject() || !document.HasMember("HKEY_CURRENT_USER"))
        return "the file must be an object with the member \"HKEY_CURRENT_USER\"";
    return CheckKey(document["HKEY_CURRENT_USER"], 0);
}

// Empty parts are dropped, so leading, trailing and doubled backslashes make no difference, and an
// empty path gives no parts, which means the root key. The views point into the caller's text and
// must not outlive it.
std::vector<std::u16string_view> SplitPath(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // For "a\b", of size 3, end is 1 and then 3; start then becomes 4 and the loop stops.
        const std::size_t end = std::min(path.find(u'\\', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

// Returns why the text can't serve as a registry file, or nothing when it can. OpenCurrentUserKey
// makes the same checks but gives no reason.
std::optional<std::string> CheckRegistryFile(std::string_view text)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
        return std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError());
    return CheckDocument(document);
}

Status OpenCurrentUserKey(std::u16string_view subKey, KeyHandle& key)
{
    key = 0;
    const std::optional<std::string> file = GetEnv("TALVERO_REGISTRY");
    std::string text;
    // An unset variable, an unreadable file and a malformed one all look to the caller like a key
    // that doesn't exist.
    if (!file || file->empty() || ReadFileBytes(std::filesystem::path(*file), text))
        return kFileNotFound;
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || CheckDocument(document))
        return kFileNotFound;
    // This points into the document, which ends with the function, so whatever the handle keeps
    // has to be copied out.
    const rapidjson::Value* at = &document["HKEY_CURRENT_USER"];
    for (std::u16string_view part : SplitPath(subKey)) {
        // The first match wins when two names differ only in ASCII case.
        const rapidjson::Value* next = nullptr;
        if (at->HasMember("keys"))
            for (const auto& member : (*at)["keys"].GetObject())
                if (SameName(*FromUtf8({member.name.GetString(), member.name.GetStringLength()}), part)) {
                    next = &member.value;
                    break;
                }
        if (next == nullptr)
            return kFileNotFound;
        at = next;
    }
    // Only the key asked for is tested: a denied key further up doesn't block the way to its
    // subkeys.
    if (at->HasMember("denied") && (*at)["denied"].GetBool())
        return kAccessDenied;
    OpenKey open;
    if (at->HasMember("keys"))
        for (const auto& member : (*at)["keys"].GetObject())
            open.subKeys.push_back(*FromUtf8({member.name.GetString(), member.name.GetStringLength()}));
    if (at->HasMember("values"))
        for (const rapidjson::Value& item : (*at)["values"].GetArray()) {
            // A new Value for each item, since ReadValue appends. Its result can be dropped
            // because CheckDocument has already read the same items without an error.
            Value value;
            (void)ReadValue(item, value);
            open.values.push_back(std::move(value));
        }
    // Taken only now, so that reading and parsing the file doesn't hold up other threads.
    std::lock_guard<std::mutex> lock(HandlesMutex());
    key = ++gNextHandle;
    Handles().emplace(key, std::move(open));
    return kSuccess;
}

// A caller counts index up from 0 until it gets kNoMoreItems; the order is that of the file.
Status EnumKey(KeyHandle key, std::uint32_t index, std::u16string& name, std::size_t nameCapacity)
{
    std::lock_guard<std::mutex> lock(HandlesMutex());
    const auto found = Handles().find(key);
    if (found == Handles().end())
        return kInvalidHandle;
    if (index >= found->second.subKeys.size())
        return kNoMoreItems;
    const std::u16string& subKey = found->second.subKeys[index];
    // The capacity counts UTF-16 units without a terminator.
    if (subKey.size() > nameCapacity)
        return kMoreData;
    name = subKey;
    return kSuccess;
}

Status EnumValue(KeyHandle key, std::uint32_t index, std::u16string& name, std::size_t nameCapacity, ValueType& type,
                 std::vector<std::uint8_t>& data, std::size_t dataCapacity)
{
    std::lock_guard<std::mutex> lock(HandlesMutex());
    const auto found = Handles().find(key);
    if (found == Handles().end())
        return kInvalidHandle;
    if (index >= found->second.values.size())
        return kNoMoreItems;
    const Value& value = found->second.values[index];
    // Both sizes are tested before anything is written, so kMoreData leaves every output as it
    // was. The data's capacity is in bytes.
    if (value.name.size() > nameCapacity || value.data.size() > dataCapacity)
        return kMoreData;
    name = value.name;
    type = value.type;
    data = value.data;
    return kSuccess;
}

Status CloseKey(KeyHandle key)
{
    std::lock_guard<std::mutex> lock(HandlesMutex());
    // Closing a handle twice finds nothing to erase the second time. A key that is never closed
    // keeps its copy in the map.
    return Handles().erase(key) == 1 ? kSuccess : kInvalidHandle;
}

} // namespace Platform::Registry
