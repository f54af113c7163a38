#pragma once
// The signed envelope of the documents from the download server: a JSON object
// with a key id, a Base64 payload and a Base64 ECDSA P-256 signature over the
// decoded payload bytes. The release document and the notification feed share
// the checks and their order and differ in the words below.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

// (key id, Base64 text of a 65-byte uncompressed P-256 point) pairs.
using EnvelopeKeyList = std::vector<std::pair<std::string, std::string>>;

// "id:base64,id:base64" -> the pairs; entries without a ':' are skipped.
EnvelopeKeyList ParseEnvelopeKeyList(const std::string& text);

// (65 key bytes, payload bytes, DER signature bytes) -> whether the signature holds.
using EnvelopeSignatureCheck =
    std::function<bool(std::string_view key, std::string_view payload, std::string_view signature)>;

struct EnvelopeWords {
    std::size_t maxBytes = 98304; // a longer envelope is refused before parsing
    std::string tooLarge;         // its refusal
    std::string payloadMember;    // "manifest" or "feed"
    std::string missingBefore;    // refusal of a missing member: before + name + after
    std::string missingAfter;
    bool unusableKeyIsUnknown = true; // a listed id with a bad key: the unknown-id refusal
    std::string notBase64;            // refusal of a payload or signature that does not decode
};

// The key id as refusals and the event log show it: the id itself when it is 1
// to 16 bytes of printable ASCII, else a placeholder. The id is not covered by
// the signature, so it is never shown as sent when it could be anything else.
std::string ShownKeyId(std::string_view keyId);

// Empty when the envelope is accepted: `payload` then holds the decoded payload
// bytes. Otherwise the first refusal in order. `shownKeyId` gets ShownKeyId of
// the envelope's key id as soon as it is read (empty before that). An empty
// check counts as a mismatch.
std::string CheckSignedEnvelope(std::string_view envelope, const EnvelopeWords& words, const EnvelopeKeyList& keys,
                                const EnvelopeSignatureCheck& check, std::string& payload, std::string& shownKeyId);

} // namespace Core
