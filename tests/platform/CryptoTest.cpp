/*
 * Checks Platform::Sha256 and Platform::VerifyEcdsaP256 against well-known digests, a signature
 * kept as hex, and fresh output of the openssl program. Digests are compared as hex text through
 * DigestOf and Hex, so a mismatch prints readably. For the fixture, SetUp signs one message and
 * RawFromAsn1Parse turns the DER signature into 64 raw bytes. The fixture's tests then spoil the
 * point, digest or signature one at a time and expect a refusal, apart from the negated s, which
 * must still verify.
 */
#include "platform/Crypto.hpp"

#include "tests/support/OpenSslSigner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const Platform::Sha256Digest& d)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : d) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

// Takes two digits at a time, so "9d56" gives the bytes 9d and 56. An odd last character is
// dropped without an error, and std::stoi throws on a pair that doesn't start with a number.
std::string FromHex(const std::string& hex)
{
    std::string s;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        s.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return s;
}

// Uses EXPECT because an ASSERT can't be used in a function that returns a value: after a failure
// the test is marked failed but goes on with whatever d holds.
Platform::Sha256Digest DigestOf(std::string_view bytes)
{
    Platform::Sha256Digest d{};
    EXPECT_TRUE(Platform::Sha256(bytes, d));
    return d;
}

TEST(Sha256, KnownDigests)
{
    struct Case {
        std::string input;
        const char* hex;
    };
    // The third input is 56 bytes long, one too many for the padding to fit in the same 64-byte
    // block, so it takes a second block. The last one runs through many blocks.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(DigestOf(c.input)), c.hex) << c.input.size() << " bytes";
    }
}

TEST(Sha256, AgreesWithOpenSslOnRandomData)
{
    TALVERO_REQUIRE_PROGRAM("openssl");
    TestSupport::OpenSslDir dir;
    // The fixed seed gives the same bytes on every run, so a failing length can be repeated.
    std::mt19937 random(99);
    // SHA-256 adds one marker byte and an 8-byte length to fill 64-byte blocks: 55 + 1 + 8 = 64
    // just fits one block, while 56 needs a second. 63, 64 and 65 lie around the block size
    // itself.
    for (std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 1000u, 100000u}) {
        std::string data(length, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        ASSERT_TRUE(TestSupport::WriteBinaryFile(dir.Path() / "data", data));
        const auto r = TestSupport::RunOpenSsl(dir, {"dgst", "-sha256", "-binary", "data"});
        ASSERT_EQ(r.exitCode, 0);
        // Must stop the test on any other size: the copy below writes as many bytes as openssl
        // gave into a 32-byte digest.
        ASSERT_EQ(r.output.size(), 32u);
        Platform::Sha256Digest expected{};
        std::copy(r.output.begin(), r.output.end(), expected.begin());
        EXPECT_EQ(Hex(DigestOf(data)), Hex(expected)) << length << " bytes";
    }
}

// A signature of the command line in raw form, r and s read back by
// `openssl asn1parse`, so that these tests need no DER reader of ours.
struct RawCase {
    // Byte 0 is a prefix, x is bytes 1 to 32 and y is bytes 33 to 64.
    std::string point; // 65 bytes
    Platform::Sha256Digest digest;
    // r in the first 32 bytes, s in the last 32, both with the highest byte first.
    std::string raw; // 64 bytes
};

// Brings an integer of any length to the fixed width of the raw form. A 31-byte r gets one zero
// byte in front, since its leading zero isn't stored in DER; of a longer one the last 32 bytes
// stay.
std::string PadTo32(const std::string& n)
{
    return n.size() >= 32 ? n.substr(n.size() - 32) : std::string(32 - n.size(), '\0') + n;
}

// Relies on openssl printing r before s, one INTEGER line for each. Both add exactly 32 bytes, so
// the size of 64 at the end also proves that two integers were found.
bool RawFromAsn1Parse(const std::string& der, std::string& raw)
{
    TestSupport::OpenSslDir dir;
    TestSupport::WriteBinaryFile(dir.Path() / "sig.der", der);
    const auto r = TestSupport::RunOpenSsl(dir, {"asn1parse", "-inform", "DER", "-in", "sig.der"});
    std::istringstream lines(r.output);
    std::string line;
    raw.clear();
    while (std::getline(lines, line)) {
        const auto colon = line.rfind("INTEGER");
        if (colon == std::string::npos)
            continue;
        // The search for the colon starts at the word INTEGER because openssl puts others earlier
        // in the line, after the offset and the element type.
        raw += PadTo32(FromHex(line.substr(line.find(':', colon) + 1)));
    }
    return r.exitCode == 0 && raw.size() == 64;
}

class VerifyEcdsaP256 : public ::testing::Test {
protected:
    // The key must exist before the point is read or anything is signed. Sign gets the message and
    // Verify its digest, so both have to come from the same string. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override
    {
        TALVERO_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(signer_.Generate());
        const std::string message = "verified below the DER layer";
        c_.point = signer_.PublicPoint();
        c_.digest = DigestOf(message);
        ASSERT_TRUE(RawFromAsn1Parse(signer_.Sign(message), c_.raw));
    }
    // Cuts x and y out of the 65-byte point and never looks at byte 0. The point needs at least 33
    // bytes, or substr throws.
    bool Verify(const std::string& point, const Platform::Sha256Digest& digest, const std::string& raw)
    {
        return Platform::VerifyEcdsaP256(std::string_view(point).substr(1, 32), std::string_view(point).substr(33, 32),
                                         digest, raw);
    }
    TestSupport::OpenSslSigner signer_;
    RawCase c_;
};

// Works on its own copy, so the caller's string stays as it was. Bit 0 is the lowest bit of byte
// 0; bit 300 is bit 4 of byte 37, which in a raw signature lies in s. The bit must lie within the
// string.
std::string FlipBit(std::string s, std::size_t bit)
{
    s[bit / 8] = static_cast<char>(s[bit / 8] ^ (1 << (bit % 8)));
    return s;
}

// A signature made once with OpenSSL and kept here, so that every build checks
// it with its own library (CNG on Windows, under Wine too): it verifies, its s
// negated verifies (ECDSA accepts both), and each fault is refused.
TEST(VerifyEcdsaP256Fixed, AKeptSignatureAndItsFaults)
{
    const std::string x = FromHex("9d56f8fa7d483e0bee2c678e701fb90701065d4230210c3c0d3659c58fb613d7");
    const std::string y = FromHex("01ea00325e8b251e1d3cf7735e8ffe781ddf341346e03355d6c793ebabe0779a");
    const std::string r = FromHex("acd54e6c4aa35626ab99b1241775a49fb891da6bb4b5bc7acd5b2c129ec7fb6b");
    const std::string sig = r + FromHex("0ae1f752de300947db1875f8bf24e33534bca9deacf868181b965c68e427c9e3");
    // The order n minus the s of sig: the last bytes show it, as 0x151 - 0xe3 = 0x6e.
    const std::string negated = r + FromHex("f51e08ac21cff6b924e78a0740db1cca882a50cefa1f366cd8236e5a183b5b6e");
    const std::string order = FromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    const Platform::Sha256Digest digest = DigestOf("signed once, checked everywhere");
    ASSERT_EQ(Hex(digest), "ed785e0632b6b06403787a664978b3c86593f9bd41559f6ea9c84d9b123ca37f");
    Platform::Sha256Digest other = digest;
    other[31] ^= 1;
    std::string offCurve = y;
    // For a given x only y and its negative are on the curve, and this changed y is neither.
    offCurve[31] = static_cast<char>(offCurve[31] ^ 1);
    struct Case {
        const char* what;
        std::string x, y;
        Platform::Sha256Digest digest;
        std::string signature;
        bool valid;
    };
    const Case cases[] = {
        {"the signature", x, y, digest, sig, true},
        {"s negated", x, y, digest, negated, true},
        {"another digest", x, y, other, sig, false},
        {"a changed r", x, y, digest, FlipBit(sig, 3), false},
        {"a changed s", x, y, digest, FlipBit(sig, 300), false},
        {"a point off the curve", x, offCurve, digest, sig, false},
        {"r and s swapped", x, y, digest, sig.substr(32) + r, false},
        {"r = 0", x, y, digest, std::string(32, '\0') + sig.substr(32), false},
        {"s = n", x, y, digest, r + order, false},
        {"r = n", x, y, digest, order + sig.substr(32), false},
        {"a short signature", x, y, digest, sig.substr(1), false},
        {"a short x", x.substr(1), y, digest, sig, false},
        {"the point at infinity", std::string(32, '\0'), std::string(32, '\0'), digest, sig, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::VerifyEcdsaP256(c.x, c.y, c.digest, c.signature), c.valid) << c.what;
}

TEST_F(VerifyEcdsaP256, TheCommandLinesSignatureVerifies)
{
    EXPECT_TRUE(Verify(c_.point, c_.digest, c_.raw));
}

TEST_F(VerifyEcdsaP256, OneChangedBitIsRefused)
{
    for (std::size_t bit = 0; bit < 256; ++bit) {
        Platform::Sha256Digest d = c_.digest;
        d[bit / 8] = static_cast<std::uint8_t>(d[bit / 8] ^ (1u << (bit % 8)));
        EXPECT_FALSE(Verify(c_.point, d, c_.raw)) << "digest bit " << bit;
    }
    for (std::size_t bit = 0; bit < 512; ++bit) {
        EXPECT_FALSE(Verify(c_.point, c_.digest, FlipBit(c_.raw, bit))) << "signature bit " << bit;
    }
    // Starts at bit 8 because Verify ignores the prefix byte, so a change there would still
    // verify. 65 bytes end at bit 520.
    for (std::size_t bit = 8; bit < 520; ++bit) {
        EXPECT_FALSE(Verify(FlipBit(c_.point, bit), c_.digest, c_.raw)) << "point bit " << bit;
    }
}

TEST_F(VerifyEcdsaP256, WrongSizesAndOutOfRangeValuesAreRefused)
{
    const std::string_view x = std::string_view(c_.point).substr(1, 32);
    const std::string_view y = std::string_view(c_.point).substr(33, 32);
    const std::string zero(32, '\0');
    // The group order n of P-256 and n + r: the same value modulo n.
    const std::string n = FromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    EXPECT_FALSE(Platform::VerifyEcdsaP256(x.substr(0, 31), y, c_.digest, c_.raw));
    EXPECT_FALSE(Platform::VerifyEcdsaP256(x, y.substr(1), c_.digest, c_.raw));
    EXPECT_FALSE(Platform::VerifyEcdsaP256(x, y, c_.digest, c_.raw.substr(0, 63)));
    EXPECT_FALSE(Platform::VerifyEcdsaP256(x, y, c_.digest, c_.raw + std::string(1, '\0')));
    EXPECT_FALSE(Platform::VerifyEcdsaP256(zero, zero, c_.digest, c_.raw)) << "all-zero point";
    // At most three values of x satisfy the curve's equation with y = x, so a generated key
    // practically never hits one.
    EXPECT_FALSE(Platform::VerifyEcdsaP256(x, x, c_.digest, c_.raw)) << "point off the curve";
    EXPECT_FALSE(Verify(c_.point, c_.digest, zero + c_.raw.substr(32))) << "r = 0";
    EXPECT_FALSE(Verify(c_.point, c_.digest, c_.raw.substr(0, 32) + zero)) << "s = 0";
    // n is zero modulo n, but its bytes aren't zero: a check for zero bytes alone would let it
    // through, so the range has to be compared with n.
    EXPECT_FALSE(Verify(c_.point, c_.digest, n + c_.raw.substr(32))) << "r = n";
    EXPECT_FALSE(Verify(c_.point, c_.digest, c_.raw.substr(0, 32) + n)) << "s = n";
}

TEST_F(VerifyEcdsaP256, TheNegatedSIsAcceptedToo)
{
    // ECDSA accepts (r, n - s) as well as (r, s); the check adds no low-s rule.
    const std::string n = FromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    std::string negated(32, '\0');
    // Subtracts by hand from the last byte to the first, since the numbers are stored highest byte
    // first. With 0x51 - 0xe3 = -146 the byte becomes 110 and the next one pays a borrow of 1. The
    // casts to unsigned char matter where char is signed. As s is below n, no borrow is left at
    // the end.
    int borrow = 0;
    for (int i = 31; i >= 0; --i) {
        const auto k = static_cast<std::size_t>(i);
        int d = static_cast<unsigned char>(n[k]) - static_cast<unsigned char>(c_.raw[32 + k]) - borrow;
        borrow = d < 0 ? 1 : 0;
        negated[k] = static_cast<char>(d + 256 * borrow);
    }
    EXPECT_TRUE(Verify(c_.point, c_.digest, c_.raw.substr(0, 32) + negated));
}

} // namespace
