// SHA-256 and ECDSA P-256 with the system's cryptography (CNG, BCrypt*).
#include "platform/Crypto.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

namespace Platform {
namespace {

// The size in bytes of a coordinate, of each half of a signature and of the digest handed to the
// verification.
constexpr std::size_t kCoordinateSize = 32;

// NTSTATUS marks errors with negative values; zero and the positive ones are success or
// information.
bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// An algorithm provider, opened once and shared: providers may be used from
// any thread.
BCRYPT_ALG_HANDLE Provider(const wchar_t* algorithm)
{
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, 0)))
        return nullptr;
    return handle;
}

BCRYPT_ALG_HANDLE Sha256Provider()
{
    // Set up on the first call, which C++ makes thread-safe. A failure is kept as well: the null
    // stays for the life of the process, and each later hash fails.
    static const BCRYPT_ALG_HANDLE provider = Provider(BCRYPT_SHA256_ALGORITHM);
    return provider;
}

BCRYPT_ALG_HANDLE EcdsaP256Provider()
{
    static const BCRYPT_ALG_HANDLE provider = Provider(BCRYPT_ECDSA_P256_ALGORITHM);
    return provider;
}

// One SHA-256 run: any number of Add calls, then Finish once. The first failure clears ok_, after
// which the other calls do nothing and return false, so a caller may test only the last result.
class Hash {
public:
    Hash()
    {
        if (BCRYPT_ALG_HANDLE provider = Sha256Provider())
            ok_ = Succeeded(::BCryptCreateHash(provider, &hash_, nullptr, 0, nullptr, 0, 0));
    }
    ~Hash()
    {
        if (hash_ != nullptr)
            ::BCryptDestroyHash(hash_);
    }
    // A copy would destroy the same hash handle twice.
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    bool Add(const char* bytes, std::size_t size)
    {
        while (ok_ && size > 0) {
            // The API takes a 32-bit length, so larger input goes in pieces of at most 1 GiB: 2.5
            // GiB takes three calls. Empty input makes no call and leaves ok_ as it is.
            const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
            // The API's parameter isn't const, though it only reads the bytes.
            auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes));
            ok_ = Succeeded(::BCryptHashData(hash_, data, piece, 0));
            bytes += piece;
            size -= piece;
        }
        return ok_;
    }
    bool Finish(Sha256Digest& out)
    {
        ok_ = ok_ && Succeeded(::BCryptFinishHash(hash_, out.data(), static_cast<ULONG>(out.size()), 0));
        return ok_;
    }

private:
    BCRYPT_HASH_HANDLE hash_ = nullptr;
    bool ok_ = false;
};

// The group order n of P-256, big-endian.
constexpr std::uint8_t kOrder[kCoordinateSize] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51,
};

// 0 < value < n for a 32-byte big-endian value.
bool InScalarRange(const std::uint8_t* value)
{
    bool zero = true;
    for (std::size_t i = 0; i < kCoordinateSize; ++i)
        zero = zero && value[i] == 0;
    // For big-endian numbers of equal length, byte order is numeric order, so memcmp compares the
    // values; n itself is refused.
    return !zero && std::memcmp(value, kOrder, kCoordinateSize) < 0;
}

} // namespace

bool Sha256(std::string_view bytes, Sha256Digest& out)
{
    Hash hash;
    return hash.Add(bytes.data(), bytes.size()) && hash.Finish(out);
}

// The callback returns the number of bytes it put into the buffer, at most the capacity, 0 at the
// end or a negative number on failure. Any failure gives false, and out must not be used then.
bool Sha256Stream(const std::function<long long(char* buffer, std::size_t capacity)>& read, Sha256Digest& out)
{
    Hash hash;
    std::vector<char> buffer(65536);
    for (;;) {
        const long long n = read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!hash.Add(buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
    return hash.Finish(out);
}

// Takes the digest of the message, not the message. False stands for a bad signature as well as
// for malformed input or a failing system call.
bool VerifyEcdsaP256(std::string_view x, std::string_view y, const Sha256Digest& digest, std::string_view rawSignature)
{
    if (x.size() != kCoordinateSize || y.size() != kCoordinateSize || rawSignature.size() != 2 * kCoordinateSize)
        return false;
    const auto* signature = reinterpret_cast<const std::uint8_t*>(rawSignature.data());
    // The signature is r followed by s, 32 bytes each, and both must lie in the range.
    if (!InScalarRange(signature) || !InScalarRange(signature + kCoordinateSize))
        return false;
    BCRYPT_ALG_HANDLE provider = EcdsaP256Provider();
    if (provider == nullptr)
        return false;
    // The public blob: its header, then x and y.
    std::vector<std::uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateSize);
    // cbKey is the length of one coordinate; the import reads x and y from just behind the header
    // by it.
    BCRYPT_ECCKEY_BLOB header{};
    header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header.cbKey = kCoordinateSize;
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, x.data(), kCoordinateSize);
    std::memcpy(blob.data() + sizeof header + kCoordinateSize, y.data(), kCoordinateSize);
    BCRYPT_KEY_HANDLE key = nullptr;
    if (!Succeeded(::BCryptImportKeyPair(provider, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob.data(),
                                         static_cast<ULONG>(blob.size()), 0)))
        return false;
    std::uint8_t hashed[kCoordinateSize];
    // Local copies, because the verify call takes pointers that aren't const.
    std::memcpy(hashed, digest.data(), kCoordinateSize);
    std::uint8_t raw[2 * kCoordinateSize];
    std::memcpy(raw, signature, sizeof raw);
    const NTSTATUS status =
        ::BCryptVerifySignature(key, nullptr, hashed, sizeof hashed, raw, static_cast<ULONG>(sizeof raw), 0);
    ::BCryptDestroyKey(key);
    // Only plain success counts here; another non-negative status, which Succeeded would accept,
    // doesn't pass as a valid signature.
    return status == 0;
}

} // namespace Platform
