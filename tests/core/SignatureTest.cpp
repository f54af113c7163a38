/*
 * Checks signature verification and the DER reading beneath it against three sources: signatures
 * made on the spot by the openssl program, stored fixture files, and byte strings built by hand.
 * The small helpers assemble DER from its parts, take it apart again or flip one bit, so a test
 * can derive a broken input from a good one. Tests of refusal through VerifySignature first show
 * that the untouched input passes. The last test covers the built-in self-test pair, first with
 * the Core functions and then with openssl as a second opinion.
 */
#include "core/Signature.hpp"

#include "core/Base64.hpp"
#include "core/SelfTestMaterial.hpp"
#include "tests/support/OpenSslSigner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using TestSupport::OpenSslSigner;
using TestSupport::ReadBinaryFile;

// Taking ints lets callers write bytes above 0x7F without a cast, and zero bytes are kept like the
// rest.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Writes the tag 0x02, one length byte and the content as given. No sign zero is added or removed,
// which is what lets callers build padded, empty and oversized integers. Content must stay below
// 128 bytes, since a larger length byte means long form in DER.
std::string Integer(const std::string& content)
{
    return Bytes({0x02, static_cast<int>(content.size())}) + content;
}

// SEQUENCE { r, s } with a short-form length, followed by nothing.
std::string Sequence(const std::string& body)
{
    return Bytes({0x30, static_cast<int>(body.size())}) + body;
}

std::string Der(const std::string& r, const std::string& s)
{
    return Sequence(Integer(r) + Integer(s));
}

// Bit 0 is the lowest bit of the first byte; bit 10 is mask 4 in byte 1. The string is a copy, so
// the caller's stays intact, and `bit` must be below eight times its size.
std::string FlipBit(std::string s, std::size_t bit)
{
    s[bit / 8] = static_cast<char>(s[bit / 8] ^ (1 << (bit % 8)));
    return s;
}

// The contents of the two INTEGERs of a well-formed DER signature.
struct DerParts {
    std::string r, s;
};
// Does no checks, so it needs short-form lengths and both integers present. With a 32-byte r, its
// content starts at 4, the length of s is at 37 and its content at 38. The cast through unsigned
// char keeps a length byte from turning negative.
DerParts SplitDer(const std::string& der)
{
    const auto rLength = static_cast<std::size_t>(static_cast<unsigned char>(der[3]));
    const auto sLength = static_cast<std::size_t>(static_cast<unsigned char>(der[5 + rLength]));
    return {der.substr(4, rLength), der.substr(6 + rLength, sLength)};
}

std::filesystem::path Fixture(const char* name)
{
    return std::filesystem::path(TALVERO_TEST_DATA) / "signatures" / name;
}

// GoogleTest builds a new object for each test, so every test signs with its own key pair. A
// failed ASSERT in SetUp keeps the test body from running.
class SignatureWithOpenSsl : public ::testing::Test {
protected:
    void SetUp() override
    {
        TALVERO_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(signer_.Generate());
    }
    OpenSslSigner signer_;
};

TEST_F(SignatureWithOpenSsl, SignaturesOfTheCommandLineVerify)
{
    // The fixed seed gives the same 5000 bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string longMessage(5000, '\0');
    for (char& c : longMessage)
        c = static_cast<char>(random());
    // The explicit length 3 matters: without it the string would end at its leading zero byte and
    // repeat the empty case.
    const std::vector<std::string> messages = {"", "a", std::string("\0\x01\xff", 3), "TALVERO One", longMessage};
    for (const std::string& message : messages) {
        const std::string der = signer_.Sign(message);
        EXPECT_TRUE(Core::VerifySignature(signer_.PublicPoint(), message, der))
            << "message of " << message.size() << " bytes";
    }
}

TEST_F(SignatureWithOpenSsl, OneChangedBitAnywhereIsRefused)
{
    const std::string message = "The release 1.2.0.0 is ready";
    const std::string der = signer_.Sign(message);
    const std::string& key = signer_.PublicPoint();
    // Without this, a verifier that refuses everything would pass the loops below.
    ASSERT_TRUE(Core::VerifySignature(key, message, der));
    for (std::size_t bit = 0; bit < message.size() * 8; ++bit) {
        EXPECT_FALSE(Core::VerifySignature(key, FlipBit(message, bit), der)) << "message bit " << bit;
    }
    // The flips also hit the tag and length bytes, so some break the DER structure and others only
    // change r or s.
    for (std::size_t bit = 0; bit < der.size() * 8; ++bit) {
        EXPECT_FALSE(Core::VerifySignature(key, message, FlipBit(der, bit))) << "signature bit " << bit;
    }
    // The first eight flips change the leading 0x04, the others a coordinate of the point.
    for (std::size_t bit = 0; bit < key.size() * 8; ++bit) {
        EXPECT_FALSE(Core::VerifySignature(FlipBit(key, bit), message, der)) << "key bit " << bit;
    }
}

TEST_F(SignatureWithOpenSsl, KeysOfTheWrongSizeOrFormAreRefused)
{
    const std::string message = "key forms";
    const std::string der = signer_.Sign(message);
    const std::string& key = signer_.PublicPoint();
    ASSERT_TRUE(Core::VerifySignature(key, message, der));
    struct Case {
        const char* what;
        std::string key;
    };
    // A good key is 0x04 and two 32-byte coordinates, 65 bytes in all. The 0x04-prepended case
    // still begins correctly, so only its length gives it away; the 0x02 and 0x03 cases of full
    // length differ only in the first byte.
    const Case cases[] = {
        {"64 bytes (last dropped)", key.substr(0, 64)},
        {"64 bytes (no 0x04)", key.substr(1)},
        {"66 bytes (zero appended)", key + std::string(1, '\0')},
        {"66 bytes (0x04 prepended)", std::string(1, '\x04') + key},
        {"starts 0x02", std::string(1, '\x02') + key.substr(1)},
        {"starts 0x03", std::string(1, '\x03') + key.substr(1)},
        {"compressed form, 33 bytes", std::string(1, '\x02') + key.substr(1, 32)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Core::VerifySignature(c.key, message, der)) << c.what;
    }
}

TEST_F(SignatureWithOpenSsl, RWithAnExtraLeadingZeroStillVerifies)
{
    const std::string message = "padded integer";
    // A signature whose r and s both have 32-byte DER contents (a 70-byte
    // one can also hold a 33-byte r beside a 31-byte s).
    std::string der;
    DerParts parts;
    // Signing the same message again gives new r and s. Each has 32-byte contents about half the
    // time, so a fitting pair turns up after about four tries on average, and the limit only stops
    // an endless loop.
    for (int i = 0; i < 256 && (parts.r.size() != 32 || parts.s.size() != 32); ++i) {
        der = signer_.Sign(message);
        parts = SplitDer(der);
    }
    ASSERT_TRUE(parts.r.size() == 32 && parts.s.size() == 32) << "no signature with 32-byte r and s in 256 tries";
    // The first byte of a 32-byte r is below 0x80, so this zero is not needed as a sign byte.
    // Strict DER would forbid it, but the reader is expected to drop it and return the same
    // number.
    const std::string padded = Der(std::string(1, '\0') + parts.r, parts.s);
    std::string raw;
    ASSERT_TRUE(Core::DerToRawSignature(padded, raw));
    EXPECT_EQ(raw, parts.r + parts.s);
    EXPECT_TRUE(Core::VerifySignature(signer_.PublicPoint(), message, padded));
    EXPECT_TRUE(Core::VerifySignature(signer_.PublicPoint(), message, Der(parts.r, std::string(1, '\0') + parts.s)));
}

// Fixtures made by data/signatures/make-fixtures.sh.
TEST(SignatureFixtures, ShortAndLongIntegersOfRealSignaturesVerify)
{
    const std::string key = ReadBinaryFile(Fixture("public-key.bin"));
    const std::string message = ReadBinaryFile(Fixture("message.txt"));
    ASSERT_EQ(key.size(), 65u);
    struct Case {
        const char* file;
        std::size_t rSize, sSize; // of the DER contents
    };
    const Case cases[] = {{"r31.der", 31, 32}, {"s31.der", 32, 31}, {"r33.der", 33, 33}};
    for (const Case& c : cases) {
        const std::string der = ReadBinaryFile(Fixture(c.file));
        const DerParts parts = SplitDer(der);
        // Pins each fixture to its sizes, so that regenerated files cannot quietly stop covering
        // short and 33-byte integers.
        ASSERT_EQ(parts.r.size(), c.rSize) << c.file;
        ASSERT_EQ(parts.s.size(), c.sSize) << c.file;
        std::string raw;
        ASSERT_TRUE(Core::DerToRawSignature(der, raw)) << c.file;
        ASSERT_EQ(raw.size(), 64u);
        // Short numbers are left-padded with zeros, 33-byte ones lose their zero.
        const auto pad = [](const std::string& n) {
            // Keeps the last 32 bytes: 33 bytes lose the first one, 31 gain one zero in front.
            return n.size() >= 32 ? n.substr(n.size() - 32) : std::string(32 - n.size(), '\0') + n;
        };
        EXPECT_EQ(raw, pad(parts.r) + pad(parts.s)) << c.file;
        EXPECT_TRUE(Core::VerifySignature(key, message, der)) << c.file;
        // The same signature must fail for a longer message, so acceptance depends on the text.
        EXPECT_FALSE(Core::VerifySignature(key, message + "!", der)) << c.file;
    }
}

TEST(DerToRawSignature, MalformedTextsAreRefused)
{
    const std::string n32(32, '\x11');
    const std::string n31(31, '\x22');
    // Its body is 2 + 32 + 2 + 32 = 68 bytes, or 0x44, which is why 0x45 and 0x43 below are off by
    // one.
    const std::string valid = Der(n32, n32);
    struct Case {
        const char* what;
        std::string der;
    };
    // Cases built with Sequence have a correct outer length, so the refusal has to come from the
    // integers inside. In the case where s is longer than what is left, 33 is a permitted length,
    // but only 31 bytes follow.
    const Case cases[] = {
        {"empty", ""},
        {"shorter than 8 bytes", Bytes({0x30, 0x05, 0x02, 0x01, 0x01, 0x02, 0x00})},
        {"not a SEQUENCE", Bytes({0x31}) + valid.substr(1)},
        {"SEQUENCE length one too long", Bytes({0x30, 0x45}) + valid.substr(2)},
        {"SEQUENCE length one too short", Bytes({0x30, 0x43}) + valid.substr(2)},
        {"long-form length 0x81", Bytes({0x30, 0x81, 0x44}) + valid.substr(2)},
        {"long-form length 0x80", Bytes({0x30, 0x80}) + valid.substr(2)},
        {"extra byte after s, inside the SEQUENCE", Sequence(Integer(n32) + Integer(n32) + Bytes({0x00}))},
        {"extra byte after the SEQUENCE", valid + Bytes({0x00})},
        {"r of length 0", Der("", n32)},
        {"s of length 0", Der(n32, "")},
        {"r of length 34 (two leading zeros)", Der(std::string(2, '\0') + n32, n32)},
        {"s of length 34 (two leading zeros)", Der(n32, std::string(2, '\0') + n32)},
        {"r of 33 significant bytes", Der(Bytes({0x01}) + n32, n32)},
        {"s of 33 significant bytes", Der(n32, Bytes({0x01}) + n32)},
        {"r tagged 0x03", Sequence(Bytes({0x03, 32}) + n32 + Integer(n32))},
        {"s tagged 0x04", Sequence(Integer(n32) + Bytes({0x04, 32}) + n32)},
        {"s longer than what is left", Sequence(Integer(n32) + Bytes({0x02, 33}) + n31)},
        {"only r", Sequence(Integer(n32))},
        {"three integers", Sequence(Integer(n32) + Integer(n32) + Integer(Bytes({1})))},
    };
    for (const Case& c : cases) {
        std::string raw;
        EXPECT_FALSE(Core::DerToRawSignature(c.der, raw)) << c.what;
    }
}

TEST(DerToRawSignature, WellFormedTextsGiveRAndSPaddedTo32Bytes)
{
    const std::string n32(32, '\x7f');
    struct Case {
        const char* what;
        std::string der;
        std::string raw;
    };
    // Zero is accepted because this step only converts the form. In the 31-byte-number case two
    // zeros and 31 bytes make 33; one zero is dropped and the other stays as padding.
    const Case cases[] = {
        {"smallest: one byte each", Der(Bytes({0x01}), Bytes({0x02})),
         std::string(31, '\0') + Bytes({0x01}) + std::string(31, '\0') + Bytes({0x02})},
        {"zero", Der(Bytes({0x00}), Bytes({0x00})), std::string(64, '\0')},
        {"33 bytes with a leading zero", Der(Bytes({0x00, 0x80}) + n32.substr(1), n32),
         Bytes({0x80}) + n32.substr(1) + n32},
        {"33 bytes: zeros before a 31-byte number", Der(std::string(2, '\0') + n32.substr(1), n32),
         std::string(1, '\0') + n32.substr(1) + n32},
        {"31 bytes", Der(n32.substr(1), n32.substr(1)),
         std::string(1, '\0') + n32.substr(1) + std::string(1, '\0') + n32.substr(1)},
    };
    for (const Case& c : cases) {
        std::string raw;
        EXPECT_TRUE(Core::DerToRawSignature(c.der, raw)) << c.what;
        EXPECT_EQ(raw, c.raw) << c.what;
    }
}

TEST(ReadDerInteger, MovesPastTheIntegerOnlyWhenItIsRead)
{
    // The leading 0x55 belongs to no integer and shows that reading starts at the given position.
    // The first integer takes bytes 1 to 4, which leaves the position at 5.
    const std::string text = Bytes({0x55, 0x02, 0x02, 0x01, 0x02, 0x02, 0x01});
    std::size_t position = 1;
    std::string out;
    ASSERT_TRUE(Core::ReadDerInteger(text, position, out));
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(out, std::string(30, '\0') + Bytes({0x01, 0x02}));
    // The next INTEGER claims two bytes where one is left.
    EXPECT_FALSE(Core::ReadDerInteger(text, position, out));
    // Fewer than two bytes left, and a position past the end.
    position = text.size() - 1;
    EXPECT_FALSE(Core::ReadDerInteger(text, position, out));
    // Here size minus position would be 7 - 12, which wraps to a huge unsigned number, so the
    // bounds check must not rely on that subtraction alone.
    position = text.size() + 5;
    EXPECT_FALSE(Core::ReadDerInteger(text, position, out));
}

TEST(SignatureSelfTest, MaterialIsARealSeventyByteSignature)
{
    using namespace Core::SelfTestMaterial;
    // Base64 turns each started group of 3 bytes into 4 characters: 65 bytes give 22 groups and 88
    // characters, 70 bytes give 24 and 96.
    EXPECT_EQ(PublicKeyBase64().size(), 88u);
    EXPECT_EQ(SignatureBase64().size(), 96u);
    EXPECT_EQ(SignedText(), "TALVERO One signature self-test");
    EXPECT_EQ(SignedText().size(), 31u);
    std::string key;
    std::string der;
    ASSERT_TRUE(Core::Base64Decode(PublicKeyBase64(), key));
    ASSERT_TRUE(Core::Base64Decode(SignatureBase64(), der));
    // Must stop the test on failure, because key[0] is read next.
    ASSERT_EQ(key.size(), 65u);
    EXPECT_EQ(key[0], '\x04');
    ASSERT_EQ(der.size(), 70u);
    std::string raw;
    EXPECT_TRUE(Core::DerToRawSignature(der, raw));
    EXPECT_TRUE(Core::VerifySignature(key, SignedText(), der));
    EXPECT_TRUE(Core::SignatureSelfTest());

    // Placed after the checks that need no outside program, so those have already run.
    TALVERO_REQUIRE_PROGRAM("openssl");
    EXPECT_TRUE(TestSupport::OpenSslVerifies(key, SignedText(), der)) << "openssl refuses the built-in pair";
    // Only the first letter differs, which shows that openssl's acceptance above depends on the
    // text.
    EXPECT_FALSE(TestSupport::OpenSslVerifies(key, "cALVERO One signature self-test", der));
}

} // namespace
