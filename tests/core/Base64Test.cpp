/*
 * Checks Core::Base64Decode in two ways: against a fixed table of accepted and refused texts, and
 * against the base64 program on random data. The table and the two small tests pin down the edges:
 * padding, foreign characters, NUL and empty input. The last test writes data to a file, lets the
 * program encode and decode it, and expects the same bytes from all sides.
 */
#include "core/Base64.hpp"

#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using TestSupport::RunCommand;

TEST(Base64Decode, TableOfTexts)
{
    struct Case {
        const char* text;
        bool ok;
        std::string bytes; // when ok
    };
    const Case cases[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"QUJDRA==", true, "ABCD"},
        {"AAAA", true, std::string(3, '\0')},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"////", true, "\xff\xff\xff"},
        // Length not a multiple of 4.
        {"QUJ", false, ""},
        {"Q", false, ""},
        {"QUJDR", false, ""},
        {"QQ=", false, ""},
        // "=" only at the third and fourth place of the last group.
        {"QQ=A", false, ""},
        {"Q===", false, ""},
        {"====", false, ""},
        {"=QQQ", false, ""},
        {"Q=QQ", false, ""},
        {"QQ==QUJD", false, ""},
        {"QUI=QUJD", false, ""},
        // Characters outside the standard alphabet.
        {"QUJD\n", false, ""},
        {"QU\nJD", false, ""},
        {"QUJD\r\n", false, ""},
        {"QU JD", false, ""},
        {" QUJ", false, ""},
        {"QUJ\t", false, ""},
        {"-_-_", false, ""},
        {"QUJ-", false, ""},
        {"QUJ_", false, ""},
        {"QUJ.", false, ""},
        {"QUJ\x80", false, ""},
        {"QUJ\xff", false, ""},
    };
    for (const Case& c : cases) {
        // The old content must be gone after a success, even for the empty text. For a refused
        // text just the return value is compared, so the rows promise nothing about out after a
        // failure.
        std::string out = "left over";
        EXPECT_EQ(Core::Base64Decode(c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << '"' << c.text << '"';
        }
    }
}

TEST(Base64Decode, NulCharacterIsRefused)
{
    std::string out;
    // The explicit length keeps the NUL inside the string. Without it the text would end at "QU"
    // and be refused for its length, not for the character.
    EXPECT_FALSE(Core::Base64Decode(std::string("QU\0D", 4), out));
}

TEST(Base64Decode, OutIsClearedFirst)
{
    std::string out = "previous";
    ASSERT_TRUE(Core::Base64Decode("", out));
    EXPECT_TRUE(out.empty());
}

// Random data of many lengths, encoded by coreutils at test time: ours gives back
// the data, as coreutils' own decoder does.
TEST(Base64Decode, AgreesWithCoreutils)
{
    TALVERO_REQUIRE_PROGRAM("base64");
    TestSupport::TempDir dir;
    std::mt19937 random(1234);
    std::vector<std::size_t> lengths;
    // Lengths in a row meet every remainder of a division by 3, and so each ending: 1 byte gives
    // two "=", 2 bytes give one, 3 bytes give none.
    for (std::size_t n = 0; n <= 100; ++n)
        lengths.push_back(n);
    for (std::size_t n : {255u, 256u, 257u, 1000u, 4095u, 4096u, 65537u})
        lengths.push_back(n);
    for (std::size_t length : lengths) {
        std::string data(length, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        ASSERT_TRUE(TestSupport::WriteBinaryFile(dir.Path() / "data", data));
        // -w0 turns off line wrapping. Wrapped output would hold line feeds, which Base64Decode
        // refuses, as the table shows.
        const TestSupport::CommandResult encoded = RunCommand("base64 -w0 " + dir.File("data"));
        ASSERT_EQ(encoded.exitCode, 0) << "base64 -w0 failed";
        ASSERT_TRUE(TestSupport::WriteBinaryFile(dir.Path() / "text", encoded.output));
        const TestSupport::CommandResult decoded = RunCommand("base64 -d " + dir.File("text"));
        ASSERT_EQ(decoded.exitCode, 0) << "base64 -d failed";
        std::string ours;
        ASSERT_TRUE(Core::Base64Decode(encoded.output, ours)) << "length " << length;
        EXPECT_EQ(ours, decoded.output) << "length " << length;
        EXPECT_EQ(ours, data) << "length " << length;
    }
}

} // namespace
