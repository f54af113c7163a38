// DerToRawSignature and VerifySignature on any bytes. Checks: a parsed signature
// gives 64 bytes; the raw signature, re-encoded as minimal DER, parses back to the
// same 64 bytes; and where the input's integers are already minimal, the
// re-encoding gives the input back byte for byte.
#include "core/Base64.hpp"
#include "core/SelfTestMaterial.hpp"
#include "core/Signature.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The minimal DER INTEGER of a 32-byte unsigned big-endian number.
std::string EncodeInteger(std::string_view number)
{
    while (number.size() > 1 && number.front() == '\0') {
        number.remove_prefix(1);
    }
    std::string out(1, '\x02');
    const bool highBit = (static_cast<unsigned char>(number.front()) & 0x80) != 0;
    out.push_back(static_cast<char>(number.size() + (highBit ? 1 : 0)));
    if (highBit) {
        out.push_back('\0');
    }
    out.append(number);
    return out;
}

std::string Encode(std::string_view raw)
{
    const std::string body = EncodeInteger(raw.substr(0, 32)) + EncodeInteger(raw.substr(32, 32));
    return std::string(1, '\x30') + static_cast<char>(body.size()) + body;
}

// Whether the INTEGER at position is encoded minimally as a non-negative number.
bool IsMinimal(std::string_view der, std::size_t position)
{
    const std::size_t length = static_cast<unsigned char>(der[position + 1]);
    const auto first = static_cast<unsigned char>(der[position + 2]);
    if (first >= 0x80) {
        return false; // negative in DER
    }
    return length == 1 || first != 0 || static_cast<unsigned char>(der[position + 3]) >= 0x80;
}

const std::string& BuiltInKey()
{
    static const std::string key = [] {
        std::string k;
        Core::Base64Decode(Core::SelfTestMaterial::PublicKeyBase64(), k);
        return k;
    }();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view der(reinterpret_cast<const char*>(data), size);

    std::string raw;
    if (Core::DerToRawSignature(der, raw)) {
        Check(raw.size() == 64);
        const std::string again = Encode(raw);
        std::string rawAgain;
        Check(Core::DerToRawSignature(again, rawAgain) && rawAgain == raw);
        const std::size_t sPosition = 4 + static_cast<unsigned char>(der[3]);
        if (IsMinimal(der, 2) && IsMinimal(der, sPosition)) {
            Check(again == der);
        }
        // Without the private key no other signature of the built-in text exists
        // for the fuzzer to find than ones with the built-in r.
        if (Core::VerifySignature(BuiltInKey(), Core::SelfTestMaterial::SignedText(), der)) {
            std::string builtIn;
            Core::Base64Decode(Core::SelfTestMaterial::SignatureBase64(), builtIn);
            std::string builtInRaw;
            Check(Core::DerToRawSignature(builtIn, builtInRaw) && builtInRaw.substr(0, 32) == raw.substr(0, 32));
        }
    }

    // Reading one INTEGER at every position: a success moves within the text.
    for (std::size_t position = 0; position <= size && position < 16; ++position) {
        std::size_t p = position;
        std::string number;
        if (Core::ReadDerInteger(der, p, number)) {
            Check(number.size() == 32 && p > position + 2 && p <= size);
        }
    }
    return 0;
}
