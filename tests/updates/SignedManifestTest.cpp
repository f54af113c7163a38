// The signed release document update.json and the release manifest in it, with
// envelopes signed at test time by keys the openssl command line makes.
#include "updates/ReleaseManifest.hpp"
#include "updates/ReleaseSettings.hpp"

#include "core/Base64.hpp"

#include "tests/support/EnvelopeMaker.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Updates::UpdateCheck;
using TestSupport::EnvelopeMaker;
using TestSupport::OpenSslBase64;
using TestSupport::Quoted;

// Checks how a signed envelope is verified, how the manifest inside it is parsed, and the path,
// hash and key helpers both rest on. ManifestText writes a payload that passes, a test spoils one
// part of it, and the fixture signs the result, so the refusal that comes back belongs to that
// part alone. Two key pairs are shared by the whole suite, while the release settings are global
// and are set before and restored after each fixture test. The parser and path tests further down
// need no keys and call their functions directly.
const std::string kZipSha = std::string(64, 'a');
const std::string kBinSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A release manifest of version 1.3.0.0 with the given replacements of its parts.
struct ManifestText {
    // Each field holds raw JSON text, quotes included, so a test can change a value's type as well
    // as its value: "4096" with quotes is a string, without them a number.
    std::string latest = "\"1.3.0.0\"";
    std::string sequence = "7";
    std::string zip = "\"releases/1.3.0.0/TALVERO-One-1.3.0.0-Windows.zip\"";
    std::string size = "123456";
    std::string sha = Quoted(kZipSha);
    std::string path30 = "\"TALVERO-One-1.3.0.0-Windows/Archicad 30/TALVERO-One.apx\"";
    std::string binSha30 = Quoted(kBinSha);
    std::string binSize30 = "4096";

    std::string Text() const
    {
        // The fixed parts carry their own traps: a number among the withdrawn versions, a second
        // platform, and an Archicad 29 entry beside the 30 one that the replaceable fields
        // describe.
        return "{\"schema\": 1, \"latest\": " + latest +
               ", \"withdrawn\": [\"1.2.0.1\", 5, \"1.2.0.2\"],"
               " \"sequence\": " +
               sequence +
               ", \"platforms\": {\"macOS\": {\"zip\": \"x\"}, \"Windows\": {"
               "\"zip\": " +
               zip + ", \"size\": " + size + ", \"sha256\": " + sha +
               ", \"archicad\": {"
               "\"29\": {\"path\": \"TALVERO-One-1.3.0.0-Windows/Archicad 29/TALVERO-One.apx\", \"binarySha256\": \"" +
               std::string(64, 'b') +
               "\", \"binarySize\": 4000},"
               "\"30\": {\"path\": " +
               path30 + ", \"binarySha256\": " + binSha30 + ", \"binarySize\": " + binSize30 + "}}}}}";
    }
};

class SignedManifestTest : public ::testing::Test {
protected:
    // Runs once for the suite, so all its tests share the same two key pairs. If it ends before
    // the makers exist, both pointers stay null and SetUp skips every test.
    static void SetUpTestSuite()
    {
        TALVERO_REQUIRE_PROGRAM("openssl");
        first_ = new EnvelopeMaker;
        second_ = new EnvelopeMaker;
        ASSERT_TRUE(first_->Generate());
        ASSERT_TRUE(second_->Generate());
    }
    static void TearDownTestSuite()
    {
        delete first_;
        delete second_;
    }
    void SetUp() override
    {
        if (first_ == nullptr || second_ == nullptr)
            GTEST_SKIP() << "no keys: they come from the openssl command line of the build machine";
        ReleaseSettings settings;
        // The third entry is listed but unusable: its four base64 characters give three bytes, not
        // the 65 of a key. It lets a test tell a listed key from a usable one.
        settings.releaseKeys = {first_->KeyEntry("r1"), second_->KeyEntry("r2"), {"bk", "BAAA"}};
        SetReleaseSettings(settings);
    }
    // The settings outlive a test, so the defaults go back in, or later tests would meet this
    // suite's keys.
    void TearDown() override { SetReleaseSettings(DefaultReleaseSettings()); }

    static std::string Envelope(const std::string& payload, const std::string& keyId = "r1")
    {
        return first_->Envelope(keyId, "manifest", payload);
    }
    // Returns the refusal text, empty when the envelope is accepted. The marker in latest also
    // checks, on every refusal, that the caller's manifest was left as it was.
    static std::string Verify(const std::string& envelope, std::int64_t highest = 0)
    {
        Manifest m;
        m.latest = "untouched";
        const std::string refusal = VerifySignedManifest(envelope, highest, m);
        if (!refusal.empty()) {
            EXPECT_EQ(m.latest, "untouched") << "a refused envelope must not fill the manifest";
        }
        return refusal;
    }

    static EnvelopeMaker* first_;
    static EnvelopeMaker* second_;
};

EnvelopeMaker* SignedManifestTest::first_ = nullptr;
EnvelopeMaker* SignedManifestTest::second_ = nullptr;

TEST_F(SignedManifestTest, AcceptedManifestGivesEveryField)
{
    Manifest m;
    // The highest sequence already seen is 7 and the manifest's is 7 too: an equal sequence
    // passes, so the same manifest can be read again.
    ASSERT_EQ(VerifySignedManifest(Envelope(ManifestText().Text()), 7, m), "");
    EXPECT_EQ(m.latest, "1.3.0.0");
    // The 5 between the two versions is not a string, so it is dropped without refusing the
    // manifest.
    EXPECT_EQ(m.withdrawn, (std::vector<std::string>{"1.2.0.1", "1.2.0.2"}));
    EXPECT_TRUE(m.platformListed);
    EXPECT_EQ(m.sequence, 7);
    EXPECT_EQ(m.zipPath, "releases/1.3.0.0/TALVERO-One-1.3.0.0-Windows.zip");
    EXPECT_EQ(m.zipSize, 123456);
    EXPECT_EQ(m.zipSha256, kZipSha);
    // thisBuild is the entry for Archicad 30, the major this test is built for; builds keeps the
    // 29 entry as well.
    EXPECT_EQ(m.thisBuild.path, "TALVERO-One-1.3.0.0-Windows/Archicad 30/TALVERO-One.apx");
    EXPECT_EQ(m.thisBuild.binarySha256, kBinSha);
    EXPECT_EQ(m.thisBuild.binarySize, 4096);
    ASSERT_EQ(m.builds.size(), 2u);
    EXPECT_EQ(m.builds.at(29).binarySize, 4000);
    EXPECT_EQ(m.builds.at(30).path, m.thisBuild.path);

    // The second key of the table signs as well; the envelope may be re-serialised.
    const std::string payload = ManifestText().Text();
    // The signature covers the decoded payload, not the envelope's text, so member order and white
    // space around it may change freely.
    const std::string reordered = "\n{ \"signature\" : " + Quoted(second_->SignatureBase64(payload)) +
                                  ",\t\"manifest\": " + Quoted(OpenSslBase64(payload)) + ", \"keyId\": \"r2\" }\r\n";
    EXPECT_EQ(Verify(reordered, 7), "");
}

TEST_F(SignedManifestTest, EnvelopeRefusalsInOrder)
{
    const std::string payload = ManifestText().Text();
    const std::string b64 = OpenSslBase64(payload);
    const std::string sig = first_->SignatureBase64(payload);
    const std::string good = Envelope(payload);
    std::string changed = payload;
    // The first "123456" in the payload is the zip size, which becomes 223456. The payload is
    // still a well-formed manifest, so only the signature can give the change away.
    changed[changed.find("123456")] = '2';
    struct Case {
        std::string name, envelope, refusal;
    };
    // Several cases carry a later defect too, which pins the order of the checks. The manifest "!"
    // is not base64, yet an unknown key is reported first. The "signed by the other key" case
    // names r2 over a signature made by r1's key: only the named key is tried, not the whole
    // table.
    const Case cases[] = {
        {"garbage", "manifest", "not JSON"},
        {"array root", "[" + good + "]", "not JSON"},
        {"second value", good + " {}", "not JSON"},
        {"NUL after the root", good + std::string(1, '\0'), "not JSON"},
        {"NUL before white space", good + std::string("\0 ", 2), "not JSON"},
        {"no keyId", "{\"manifest\": \"\", \"signature\": \"\"}", "no keyId"},
        {"keyId a number", "{\"keyId\": 1, \"manifest\": \"\", \"signature\": \"\"}", "no keyId"},
        {"no manifest", "{\"keyId\": \"r1\", \"feed\": \"\", \"signature\": \"\"}", "no manifest"},
        {"no signature", "{\"keyId\": \"r1\", \"manifest\": \"\", \"signature\": null}", "no signature"},
        {"unknown key", "{\"keyId\": \"zz\", \"manifest\": \"!\", \"signature\": \"\"}",
         "key \"zz\" is not one of this build's keys"},
        {"listed key that is not 65 bytes", "{\"keyId\": \"bk\", \"manifest\": \"!\", \"signature\": \"\"}",
         "key \"bk\" is not one of this build's keys"},
        {"key id matched byte for byte", "{\"keyId\": \"R1\", \"manifest\": \"\", \"signature\": \"\"}",
         "key \"R1\" is not one of this build's keys"},
        {"payload not base64",
         "{\"keyId\": \"r1\", \"manifest\": \"" + b64.substr(1) + "\", \"signature\": \"" + sig + "\"}",
         "manifest or signature is not base64"},
        {"signature not base64", "{\"keyId\": \"r1\", \"manifest\": \"" + b64 + "\", \"signature\": \"" + sig + "=\"}",
         "manifest or signature is not base64"},
        {"changed byte",
         "{\"keyId\": \"r1\", \"manifest\": \"" + OpenSslBase64(changed) + "\", \"signature\": \"" + sig + "\"}",
         "the signature does not match (key r1)"},
        {"signed by the other key", first_->Envelope("r2", "manifest", payload),
         "the signature does not match (key r2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verify(c.envelope, 0), c.refusal) << c.name;
}

TEST_F(SignedManifestTest, KeyIdIsShownOnlyWhenShortPrintableAscii)
{
    // The key id is read before any signature has been checked, so the message repeats it only in
    // a harmless form. U+202E would reverse the text shown after it, and a line break would split
    // the message.
    const std::string placeholder = "key \"(unreadable key id)\" is not one of this build's keys";
    EXPECT_EQ(Verify("{\"keyId\": \"\\u202Eevil\", \"manifest\": \"\", \"signature\": \"\"}"), placeholder);
    EXPECT_EQ(Verify("{\"keyId\": \"line\\nbreak\", \"manifest\": \"\", \"signature\": \"\"}"), placeholder);
    // 17 characters are one too many; the 16 below are still shown as they are.
    EXPECT_EQ(Verify("{\"keyId\": \"" + std::string(17, 'k') + "\", \"manifest\": \"\", \"signature\": \"\"}"),
              placeholder);
    EXPECT_EQ(Verify("{\"keyId\": \"" + std::string(16, 'k') + "\", \"manifest\": \"\", \"signature\": \"\"}"),
              "key \"" + std::string(16, 'k') + "\" is not one of this build's keys");
}

TEST_F(SignedManifestTest, DeepNestingIsRefusedWithoutRecursion)
{
    // Twice 49152 is 98304 characters, exactly the size cap, so the refusal comes from the JSON
    // reading and not from the size.
    EXPECT_EQ(Verify(std::string(49152, '[') + std::string(49152, ']')), "not JSON");
    EXPECT_EQ(Verify("{\"keyId\": " + std::string(98000, '[')), "not JSON");
    Manifest m;
    // Deep nesting under an unknown member is well-formed and accepted. Its 120000 brackets exceed
    // the envelope's cap, which does not apply when ParseManifest is called directly.
    EXPECT_TRUE(ParseManifest("{\"schema\": 1, \"x\": " + std::string(60000, '[') + std::string(60000, ']') + "}", m));
}

TEST_F(SignedManifestTest, EnvelopeSizeCapAtItsEdge)
{
    std::string envelope = Envelope(ManifestText().Text());
    ASSERT_LT(envelope.size(), 98304u);
    // 98304 is 96 * 1024. The spaces after the root are allowed white space, so the envelope stays
    // valid at the cap and a single further space tips it over.
    envelope.resize(98304, ' ');
    EXPECT_EQ(Verify(envelope, 7), "");
    envelope += ' ';
    EXPECT_EQ(Verify(envelope, 7), "over 96 KB");
}

TEST_F(SignedManifestTest, ManifestRefusals)
{
    // Starts from a fresh passing manifest each time, so a case differs from it only by its own
    // change.
    auto with = [](auto change) {
        ManifestText t;
        change(t);
        return t.Text();
    };
    struct Case {
        std::string name, payload;
        std::int64_t highest;
        std::string refusal;
    };
    // All of these are properly signed, so the refusals come from the content. A missing sequence
    // counts as 0 and is refused even when the highest seen is 0, so a usable sequence starts at
    // 1.
    const Case cases[] = {
        {"not JSON", "{", 0, "the signed manifest is not schema 1"},
        {"schema 2", "{\"schema\": 2, \"sequence\": 1}", 0, "the signed manifest is not schema 1"},
        {"schema 1.0", "{\"schema\": 1.0, \"sequence\": 1}", 0, "the signed manifest is not schema 1"},
        {"schema \"1\"", "{\"schema\": \"1\", \"sequence\": 1}", 0, "the signed manifest is not schema 1"},
        {"older", with([](ManifestText& t) { t.sequence = "4"; }), 5, "an older manifest (sequence 4, already seen 5)"},
        {"no sequence", "{\"schema\": 1}", 0, "an older manifest (sequence 0, already seen 0)"},
        {"upper-case zip sha", with([](ManifestText& t) { t.sha = Quoted(std::string(64, 'A')); }), 0,
         "its Windows zip entry is not usable"},
        {"zip of another version",
         with([](ManifestText& t) { t.zip = "\"releases/1.2.0.0/TALVERO-One-1.2.0.0-Windows.zip\""; }), 0,
         "its Windows zip entry is not usable"},
        {"zip size 0", with([](ManifestText& t) { t.size = "0"; }), 0, "its Windows zip entry is not usable"},
        {"latest not a version", with([](ManifestText& t) {
             // The zip path follows the shortened version, so the two still agree and only the
             // form of the version, two parts instead of four, is left to refuse.
             t.latest = "\"1.3\"";
             t.zip = "\"releases/1.3/TALVERO-One-1.3-Windows.zip\"";
         }),
         0, "its Windows zip entry is not usable"},
        {"binary size 0", with([](ManifestText& t) { t.binSize30 = "0"; }), 0, "it has no bundle for Archicad 30"},
        {"binary size a text", with([](ManifestText& t) { t.binSize30 = "\"4096\""; }), 0,
         "it has no bundle for Archicad 30"},
        {"bundle path of 29",
         with([](ManifestText& t) { t.path30 = "\"TALVERO-One-1.3.0.0-Windows/Archicad 29/TALVERO-One.apx\""; }), 0,
         "it has no bundle for Archicad 30"},
        {"short binary sha", with([](ManifestText& t) { t.binSha30 = Quoted(kBinSha.substr(1)); }), 0,
         "it has no bundle for Archicad 30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verify(Envelope(c.payload), c.highest), c.refusal) << c.name;

    // An equal sequence is accepted.
    EXPECT_EQ(Verify(Envelope(with([](ManifestText& t) { t.sequence = "5"; })), 5), "");
}

TEST_F(SignedManifestTest, WithoutWindowsOrLatestNothingMoreIsChecked)
{
    Manifest m;
    EXPECT_EQ(VerifySignedManifest(Envelope("{\"schema\": 1, \"sequence\": 3, \"latest\": \"9.9.9.9\"}"), 0, m), "");
    EXPECT_EQ(m.latest, "9.9.9.9");
    EXPECT_FALSE(m.platformListed);
    // A zip path and size like these would be refused beside a latest version. Without one there
    // is nothing to offer, and the manifest is accepted as it stands.
    EXPECT_EQ(VerifySignedManifest(Envelope("{\"schema\": 1, \"sequence\": 3, \"platforms\": {\"Windows\": "
                                            "{\"zip\": \"anything\", \"size\": 0}}}"),
                                   0, m),
              "");
    EXPECT_TRUE(m.platformListed);
    EXPECT_EQ(m.zipPath, "anything");
    EXPECT_EQ(m.latest, "");
}

TEST(ParseManifestTest, TypesAndNamesOfTheMembers)
{
    Manifest m;
    m.latest = "kept";
    EXPECT_FALSE(ParseManifest("{\"schema\": 2}", m));
    EXPECT_FALSE(ParseManifest("{\"schema\": 1} x", m));
    // 4294967297 is 2^32 + 1, which would turn into 1 if it were cut to 32 bits.
    EXPECT_FALSE(ParseManifest("{\"schema\": 4294967297}", m));
    EXPECT_EQ(m.latest, "kept");

    // Accepted despite its oddities: a leading byte order mark is skipped, the first "schema"
    // counts, and a member of the wrong type reads as empty or 0. Archicad names are read as a
    // leading number, so " +31abc" is 31 and "030" is 30, while "abc" and "-28" give no entry.
    const std::string text =
        "\xEF\xBB\xBF{\"schema\": 1, \"schema\": 2, \"latest\": 1, \"sequence\": 2.0, \"withdrawn\": \"1.0.0.0\","
        " \"platforms\": {\"Windows\": {\"zip\": \"z\", \"size\": \"9\", \"sha256\": 5, \"archicad\": {"
        " \"29\": {\"path\": \"p29\"}, \" +31abc\": {\"binarySize\": 31}, \"abc\": {\"path\": \"none\"},"
        " \"-28\": {\"path\": \"negative\"}, \"030\": {\"path\": \"leading zero\"}, \"29\": {\"path\": \"later 29\"},"
        " \"27\": [], \"30\": {\"path\": 7, \"binarySha256\": \"s\"}}}}}";
    ASSERT_TRUE(ParseManifest(text, m));
    EXPECT_EQ(m.latest, "");
    EXPECT_EQ(m.sequence, 0);
    EXPECT_TRUE(m.withdrawn.empty());
    EXPECT_TRUE(m.platformListed);
    EXPECT_EQ(m.zipSize, 0);
    EXPECT_EQ(m.zipSha256, "");
    // The three are 29, 30 and 31; "27" is left out because its value is an array and not an
    // object.
    ASSERT_EQ(m.builds.size(), 3u);
    EXPECT_EQ(m.builds.at(29).path, "later 29");
    EXPECT_EQ(m.builds.at(31).binarySize, 31);
    // A later entry replaces the earlier one whole instead of merging with it: the path 7 is not a
    // string, so the path is empty and "leading zero" does not survive.
    EXPECT_EQ(m.builds.at(30).path, "") << "the member \"30\" itself overwrites \"030\"";
    EXPECT_EQ(m.thisBuild.path, "");
    EXPECT_EQ(m.thisBuild.binarySha256, "s");

    // Without a "zip" the platform does not count as listed, so its size of 3 is not taken over
    // either.
    ASSERT_TRUE(ParseManifest("{\"schema\": 1, \"platforms\": {\"Windows\": {\"size\": 3}}}", m));
    EXPECT_FALSE(m.platformListed);
    EXPECT_EQ(m.zipSize, 0) << "fields of an unlisted platform stay empty";
}

TEST(ReleasePathsTest, ZipPathsEntryPathsAndHashes)
{
    // An empty result stands for a version that is not usable: three parts are too few, and a last
    // part of five digits is refused too.
    EXPECT_EQ(ReleaseZipPath("1.2.0.0", "Windows"), "releases/1.2.0.0/TALVERO-One-1.2.0.0-Windows.zip");
    EXPECT_EQ(ReleaseZipPath("1.2.0", "Windows"), "");
    EXPECT_EQ(ReleaseZipPath("1.2.0.00000", "Windows"), "");
    EXPECT_EQ(ReleaseZipEntryPath("1.2.0.0", "Windows", 30), "TALVERO-One-1.2.0.0-Windows/Archicad 30/TALVERO-One.apx");
    // 27 and 99 are the ends of the accepted range of majors; 26 and 100 just outside it give an
    // empty path.
    EXPECT_EQ(ReleaseZipEntryPath("1.2.0.0", "Windows", 27), "TALVERO-One-1.2.0.0-Windows/Archicad 27/TALVERO-One.apx");
    EXPECT_EQ(ReleaseZipEntryPath("1.2.0.0", "Windows", 99), "TALVERO-One-1.2.0.0-Windows/Archicad 99/TALVERO-One.apx");
    EXPECT_EQ(ReleaseZipEntryPath("1.2.0.0", "Windows", 26), "");
    EXPECT_EQ(ReleaseZipEntryPath("1.2.0.0", "Windows", 100), "");
    EXPECT_EQ(ReleaseZipEntryPath("x", "Windows", 30), "");
    // Exactly 64 lower-case hex digits pass. The refused ones have 63 or 65 characters, an
    // upper-case letter, or a letter beyond f.
    EXPECT_TRUE(IsSha256Hex(kBinSha));
    EXPECT_FALSE(IsSha256Hex(kBinSha.substr(1)));
    EXPECT_FALSE(IsSha256Hex(kBinSha + "0"));
    EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "A"));
    EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));
}

TEST(ReleaseSettingsTest, BuiltInKeysAreUsablePoints)
{
    const ReleaseSettings settings = DefaultReleaseSettings();
    ASSERT_EQ(settings.releaseKeys.size(), 2u);
    // An envelope picks its key by id, so two keys under one id could not be told apart.
    EXPECT_NE(settings.releaseKeys[0].first, settings.releaseKeys[1].first);
    for (const auto& [id, key] : settings.releaseKeys) {
        EXPECT_EQ(id.size(), 2u);
        // 65 bytes take 22 base64 groups of three, the last one padded, and 22 * 4 = 88
        // characters.
        EXPECT_EQ(key.size(), 88u);
        std::string bytes;
        ASSERT_TRUE(Core::Base64Decode(key, bytes));
        ASSERT_EQ(bytes.size(), 65u);
        // 0x04 opens an uncompressed elliptic curve point, followed by two coordinates of 32
        // bytes: 1 + 32 + 32 = 65.
        EXPECT_EQ(bytes[0], '\x04');
    }
}

} // namespace

namespace {

// One Archicad major named by two "archicad" entries: the entry checked and
// the entry used could differ, so the manifest is refused.
TEST_F(SignedManifestTest, AnArchicadMajorListedTwiceIsRefused)
{
    // The second spelling has a leading space: the names differ as text but both read as 30, so
    // the repeat has to be found by number.
    for (const std::string second : {"\"30\"", "\" 30\""}) {
        ManifestText text;
        std::string payload = text.Text();
        const std::string own = "\"30\": {\"path\": ";
        const std::size_t at = payload.find(own);
        // The extra entry goes in before the genuine one, which would overwrite it in builds and
        // pass the other checks. Only the check for repeats can refuse this manifest.
        payload.insert(at, second + ": {\"path\": \"elsewhere/TALVERO-One.apx\", \"binarySha256\": \"" +
                               std::string(64, 'd') + "\", \"binarySize\": 1}, ");
        EXPECT_EQ(Verify(Envelope(payload)), "it lists Archicad 30 more than once") << second;
    }
}

} // namespace
