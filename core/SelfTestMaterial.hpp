#pragma once
// The built-in material of the signature self-test: a P-256 public key and the
// signature it made of a fixed text.
#include <string_view>

namespace Core::SelfTestMaterial {

std::string_view PublicKeyBase64(); // 88 characters: 65 bytes, 0x04 || X || Y
std::string_view SignatureBase64(); // 96 characters: a 70-byte DER signature
std::string_view SignedText();      // 31 bytes, no terminator

} // namespace Core::SelfTestMaterial
