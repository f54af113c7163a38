// SHA-256 and ECDSA P-256 over OpenSSL 3 (EVP and OSSL_PARAM only).
#include "platform/Crypto.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <memory>
#include <vector>

namespace Platform {

namespace {

// These deleters let each early return below release what was built so far.
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct SigFree {
    void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};

using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using SigPtr = std::unique_ptr<ECDSA_SIG, SigFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// Bytes in each of x, y, r and s: 256 bits.
constexpr std::size_t kCoordinateSize = 32;

const unsigned char* Bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The public key of the uncompressed point 0x04 || x || y on P-256.
PkeyPtr ImportPublicPoint(std::string_view x, std::string_view y)
{
    // Room for 1 + 32 + 32 = 65 bytes. Exactly 32 are copied from each coordinate whatever its
    // length, so the caller must have checked both sizes, as Verify does.
    unsigned char point[1 + 2 * kCoordinateSize];
    point[0] = 0x04;
    std::memcpy(point + 1, x.data(), kCoordinateSize);
    std::memcpy(point + 1 + kCoordinateSize, y.data(), kCoordinateSize);

    // A writable array, because the constructor below takes a char pointer; its length argument 0
    // has OpenSSL measure the string.
    char group[] = "prime256v1";
    // The parameters only point at `group` and `point`, so both must live until EVP_PKEY_fromdata
    // has returned.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) {
        return nullptr;
    }
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) <= 0) {
        return nullptr;
    }
    PkeyPtr key(raw);
    // The point must lie on the curve and not be the point at infinity.
    PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) {
        return nullptr;
    }
    return key;
}

// The DER form that OpenSSL's verification takes, re-encoded from r || s.
bool RawToDer(std::string_view raw, std::vector<unsigned char>& der)
{
    SigPtr sig(ECDSA_SIG_new());
    // r and s are unsigned big-endian numbers of fixed width; leading zero bytes are accepted here
    // and dropped by the DER encoding.
    BnPtr r(BN_bin2bn(Bytes(raw), static_cast<int>(kCoordinateSize), nullptr));
    BnPtr s(BN_bin2bn(Bytes(raw) + kCoordinateSize, static_cast<int>(kCoordinateSize), nullptr));
    // ECDSA_SIG_set0 takes over r and s only when it succeeds. On failure the smart pointers still
    // own and free them; after success they must let go, or both numbers would be freed twice.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) {
        return false;
    }
    r.release(); // now owned by sig
    s.release();
    // The call with a null output only measures the encoding.
    const int size = i2d_ECDSA_SIG(sig.get(), nullptr);
    if (size <= 0) {
        return false;
    }
    der.resize(static_cast<std::size_t>(size));
    // The encoder moves the pointer it is given past the bytes written, so it gets a copy of the
    // buffer's address.
    unsigned char* out = der.data();
    return i2d_ECDSA_SIG(sig.get(), &out) == size;
}

bool Verify(std::string_view x, std::string_view y, const Sha256Digest& digest, std::string_view rawSignature)
{
    // These sizes keep the fixed-length copies and reads in the helpers within their input: 32, 32
    // and 64 bytes.
    if (x.size() != kCoordinateSize || y.size() != kCoordinateSize || rawSignature.size() != 2 * kCoordinateSize) {
        return false;
    }
    PkeyPtr key = ImportPublicPoint(x, y);
    std::vector<unsigned char> der;
    if (!key || !RawToDer(rawSignature, der)) {
        return false;
    }
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0) {
        return false;
    }
    // 1 means a match, 0 a mismatch and a negative value an error, so the comparison must be with
    // 1, not a test for non-zero. The digest goes in as it is and isn't hashed again.
    return EVP_PKEY_verify(ctx.get(), der.data(), der.size(), digest.data(), digest.size()) == 1;
}

} // namespace

bool Sha256(std::string_view bytes, Sha256Digest& out)
{
    unsigned int size = 0;
    const bool ok =
        EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha256(), nullptr) == 1 && size == out.size();
    if (!ok) {
        // Otherwise the failure would stay in this thread's error queue and could be taken for
        // that of a later OpenSSL call.
        ERR_clear_error();
    }
    return ok;
}

bool Sha256Stream(const std::function<long long(char* buffer, std::size_t capacity)>& read, Sha256Digest& out)
{
    struct MdCtxFree {
        void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    };
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    std::vector<char> buffer(65536);
    while (ok) {
        // The reader answers the count it stored, 0 at the end or a negative number to give up,
        // and must not exceed the capacity. With full reads, 100000 bytes arrive as 65536, then
        // 34464, then 0.
        const long long n = read(buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
        }
    }
    unsigned int size = 0;
    // After a failed step the short circuit skips the final call, so `out` is not written and a
    // context that couldn't be made is not used.
    ok = ok && EVP_DigestFinal_ex(ctx.get(), out.data(), &size) == 1 && size == out.size();
    if (!ok) {
        ERR_clear_error();
    }
    return ok;
}

bool VerifyEcdsaP256(std::string_view x, std::string_view y, const Sha256Digest& digest, std::string_view rawSignature)
{
    const bool ok = Verify(x, y, digest, rawSignature);
    // A refused key or signature leaves entries in this thread's error queue.
    ERR_clear_error();
    return ok;
}

} // namespace Platform
