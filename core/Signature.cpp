/*
 * Checks an ECDSA P-256 signature by turning its DER form into the fixed 64 bytes r || s and
 * handing these, the SHA-256 digest and the two key halves to the platform's verifier. Format
 * errors and a failed digest end in false before the verifier is called. The self-test sends
 * built-in material down the same path.
 */
#include "core/Signature.hpp"

#include "core/Base64.hpp"
#include "core/SelfTestMaterial.hpp"
#include "platform/Crypto.hpp"

namespace Core {

namespace {

constexpr std::size_t kPublicKeySize = 65;
constexpr char kUncompressedPoint = 0x04;
constexpr std::size_t kNumberSize = 32;
constexpr std::size_t kMinimumDerSize = 8; // 30 06 02 01 r 02 01 s
constexpr unsigned char kSequenceTag = 0x30;
constexpr unsigned char kIntegerTag = 0x02;
constexpr unsigned char kLongFormLength = 0x80;

unsigned char ByteAt(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

} // namespace

bool ReadDerInteger(std::string_view der, std::size_t& position, std::string& out)
{
    // The position is compared first so that the subtraction cannot wrap.
    if (position > der.size() || der.size() - position < 2 || ByteAt(der, position) != kIntegerTag) {
        return false;
    }
    const std::size_t length = ByteAt(der, position + 1);
    position += 2;
    // 33 bytes leave room for the zero byte that DER puts before a number whose top bit is set.
    if (length < 1 || length > kNumberSize + 1 || der.size() - position < length) {
        return false;
    }
    std::string_view number = der.substr(position, length);
    // The last byte is kept, so the number zero stays one byte long.
    while (number.size() > 1 && number.front() == '\0') {
        number.remove_prefix(1);
    }
    if (number.size() > kNumberSize) {
        return false;
    }
    // A 31-byte number gets one zero in front, which keeps r and s at fixed offsets in the raw
    // form.
    out.assign(kNumberSize - number.size(), '\0');
    out.append(number);
    position += length;
    return true;
}

bool DerToRawSignature(std::string_view der, std::string& raw)
{
    // The length byte leaves out the two header bytes: 30 44 needs 68 + 2 = 70 bytes.
    if (der.size() < kMinimumDerSize || ByteAt(der, 0) != kSequenceTag || ByteAt(der, 1) >= kLongFormLength ||
        der.size() != std::size_t{ByteAt(der, 1)} + 2) {
        return false;
    }
    std::size_t position = 2;
    std::string r;
    std::string s;
    // The shared position makes the second call start where r ended; bytes left after s are
    // refused.
    if (!ReadDerInteger(der, position, r) || !ReadDerInteger(der, position, s) || position != der.size()) {
        return false;
    }
    raw = r + s;
    return true;
}

bool VerifySignature(std::string_view publicKey, std::string_view message, std::string_view derSignature)
{
    if (publicKey.size() != kPublicKeySize || publicKey.front() != kUncompressedPoint) {
        return false;
    }
    std::string raw;
    Platform::Sha256Digest digest{};
    if (!DerToRawSignature(derSignature, raw) || !Platform::Sha256(message, digest)) {
        return false;
    }
    return Platform::VerifyEcdsaP256(publicKey.substr(1, kNumberSize), publicKey.substr(1 + kNumberSize, kNumberSize),
                                     digest, raw);
}

bool SignatureSelfTest()
{
    std::string key;
    std::string signature;
    if (!Base64Decode(SelfTestMaterial::PublicKeyBase64(), key) ||
        !Base64Decode(SelfTestMaterial::SignatureBase64(), signature)) {
        return false;
    }
    const std::string_view text = SelfTestMaterial::SignedText();
    if (!VerifySignature(key, text, signature)) {
        return false;
    }
    std::string altered(text);
    altered[0] = 'c';
    // Without this check a verifier that accepts everything would pass the test.
    return !VerifySignature(key, altered, signature);
}

} // namespace Core
