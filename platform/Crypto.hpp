#pragma once
// The system's cryptography as the add-on uses it: SHA-256 and the check of an
// ECDSA P-256 signature. Every failure, of the input or of the library, is false.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace Platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the bytes; false when the library fails.
bool Sha256(std::string_view bytes, Sha256Digest& out);

// SHA-256 of the bytes of a stream, read from `read` in pieces until it gives an
// empty one: read(buffer) fills the buffer's front and answers how many bytes, or
// -1 for a read error. False on a read error or when the library fails.
bool Sha256Stream(const std::function<long long(char* buffer, std::size_t capacity)>& read, Sha256Digest& out);

// SHA-256 of a file's bytes, read in pieces. False when the file can't be
// opened or read, when `cancel` is set while it is read, or when the library
// fails.
bool FileSha256(const std::filesystem::path& path, Sha256Digest& out, const std::atomic<bool>* cancel = nullptr);

// True when rawSignature (64 bytes: r then s, each 32 bytes big-endian) is a valid
// ECDSA P-256 signature of the digest under the public point (x, y), each
// coordinate 32 bytes big-endian. Wrong sizes, a point off the curve, r or s out
// of range give false.
bool VerifyEcdsaP256(std::string_view x, std::string_view y, const Sha256Digest& digest, std::string_view rawSignature);

} // namespace Platform
