#pragma once
// ECDSA P-256 over SHA-256 with a raw public key and a DER signature.
// Byte strings are std::string / std::string_view of raw bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace Core {

// True only when derSignature is a valid ECDSA P-256 signature of the SHA-256
// digest of message under publicKey: 65 bytes, 0x04 then X and Y (32 bytes each).
bool VerifySignature(std::string_view publicKey, std::string_view message, std::string_view derSignature);

// True and raw = r || s (64 bytes, each 32 bytes big-endian) when der is a
// SEQUENCE (short-form length, covering the whole text) of exactly two INTEGERs
// of at most 32 significant bytes each.
bool DerToRawSignature(std::string_view der, std::string& raw);

// Reads one INTEGER (tag 0x02, short length 1 to 33) at position. True, out = the
// number left-padded to 32 bytes and position past it when it has at most 32
// significant bytes. On false, position and out must not be used.
bool ReadDerInteger(std::string_view der, std::size_t& position, std::string& out);

// True when the built-in signature of the built-in text is accepted and the same
// signature of the text with its first byte changed is refused.
bool SignatureSelfTest();

} // namespace Core
