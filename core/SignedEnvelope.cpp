/*
 * Opens a signed envelope step by step: size, JSON, members, key lookup, Base64, then the
 * signature check supplied by the caller. The first step that fails returns its refusal text. The
 * payload is decoded into the caller's string before it is verified, so the refusals from that
 * point on clear it again.
 */
#include "core/SignedEnvelope.hpp"

#include "core/Base64.hpp"
#include "core/WholeJson.hpp"

#include <algorithm>

namespace Core {

namespace {

constexpr std::size_t kMaxShownKeyId = 16;

} // namespace

std::string ShownKeyId(std::string_view keyId)
{
    if (keyId.empty() || keyId.size() > kMaxShownKeyId)
        return "(unreadable key id)";
    for (const char c : keyId) {
        // Bytes from 0x80 up fail either way: they are negative where char is signed and above
        // 0x7E where it is not.
        if (c < 0x20 || c > 0x7E)
            return "(unreadable key id)";
    }
    return std::string(keyId);
}

std::string CheckSignedEnvelope(std::string_view envelope, const EnvelopeWords& words, const EnvelopeKeyList& keys,
                                const EnvelopeSignatureCheck& check, std::string& payload, std::string& shownKeyId)
{
    payload.clear();
    shownKeyId.clear();
    if (envelope.size() > words.maxBytes)
        return words.tooLarge;

    rapidjson::Document document;
    if (!ParseWholeJson(envelope, document) || !document.IsObject())
        return "not JSON";

    // The order decides which missing member is reported first, and the indices used below rely on
    // it.
    const std::string names[] = {"keyId", words.payloadMember, "signature"};
    const rapidjson::Value* members[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        members[i] = FindString(document, names[i].c_str());
        if (members[i] == nullptr)
            return words.missingBefore + names[i] + words.missingAfter;
    }

    const std::string_view keyId = StringOf(*members[0]);
    shownKeyId = ShownKeyId(keyId);
    const std::string unknown = "key \"" + shownKeyId + "\" is not one of this build's keys";
    const std::pair<std::string, std::string>* entry = nullptr;
    // Of repeated ids the first one counts, even when its key turns out to be unusable.
    for (const auto& candidate : keys) {
        if (candidate.first == keyId) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr)
        return unknown;
    std::string key;
    if (!Base64Decode(entry->second, key) || key.size() != 65)
        return words.unusableKeyIsUnknown ? unknown : "key " + shownKeyId + " is not set in this build";

    std::string signature;
    if (!Base64Decode(StringOf(*members[1]), payload) || !Base64Decode(StringOf(*members[2]), signature)) {
        payload.clear();
        return words.notBase64;
    }
    // Calling an empty std::function would throw, so it is tested first.
    if (!check || !check(key, payload, signature)) {
        payload.clear();
        return "the signature does not match (key " + shownKeyId + ")";
    }
    return {};
}

EnvelopeKeyList ParseEnvelopeKeyList(const std::string& text)
{
    EnvelopeKeyList keys;
    for (std::size_t start = 0; start < text.size();) {
        // With no comma left, find gives npos and min turns it into the end of the text; `start`
        // then lies past the end and the loop stops.
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string entry = text.substr(start, end - start);
        // Splits at the first colon: "a:" gives the id "a" with an empty key text.
        if (const std::size_t colon = entry.find(':'); colon != std::string::npos)
            keys.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
        start = end + 1;
    }
    return keys;
}

} // namespace Core
