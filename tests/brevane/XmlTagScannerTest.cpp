/*
 * Pins down how XmlTagScanner cuts a text into tokens and how the escaping helpers treat markup
 * characters. A scan does its work in the constructor: it fills tokens, sets ok and, when the
 * second argument is true, links tags through match and parent, which makes ok depend on correct
 * nesting too. The accessors then take a token's index. A watcher given to the constructor is
 * called during that scan, so SeenTags only records what it is shown and the test compares the
 * record afterwards.
 */
#include "brevane/XmlTagScanner.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

TEST(XmlTagScanner, TokenKindsAndNesting)
{
    const std::string text = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
    const XmlTagScanner scan(text, true);
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.tokens.size(), 7u);
    // match leads from a start tag to its end tag: w:p opens as token 0 and closes as token 6,
    // with the text x as token 3 between them.
    EXPECT_EQ(scan.match[0], 6u);
    EXPECT_EQ(scan.match[1], 5u);
    EXPECT_EQ(scan.match[2], 4u);
    EXPECT_EQ(scan.parent[3], 2u);
    // An end tag has the parent of its start tag, not the start tag itself: token 4 closes token
    // 2, and both lie in token 1.
    EXPECT_EQ(scan.parent[4], 1u);
    EXPECT_EQ(scan.parent[0], NoToken);
    EXPECT_EQ(scan.parent[6], NoToken);
    EXPECT_EQ(scan.NameOf(2), "w:t");
    EXPECT_EQ(scan.tokens[3].kind, XmlTokenKind::Text);
    EXPECT_EQ(scan.End(scan.tokens.size() - 1), text.size());
}

// Names that agree in length and last bytes, a name of 300 bytes, end tags
// and tags with attributes: each token's name and end are its own.
TEST(XmlTagScanner, NamesAndEnds)
{
    const std::string longName(300, 'n');
    const std::string text = "<w:pPr a=\"1\"><w:rPr/>t</w:pPr><" + longName + " x='y'></" + longName + "><a\tb=''/>";
    const XmlTagScanner scan(text, true);
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.tokens.size(), 7u);
    // The empty entry belongs to token 2, the text t, which has no name.
    const std::vector<std::string> names = {"w:pPr", "w:rPr", "", "w:pPr", longName, longName, "a"};
    for (std::uint64_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(scan.NameOf(i), names[i]) << i;
        // The names of 299 and 301 bytes differ from the long one by a single n, so comparing only
        // a prefix or a shortened length would fail here.
        for (const std::string& other : {std::string("w:pPr"), std::string("w:rPr"), std::string("w:xPr"), longName,
                                         longName + "n", std::string(longName, 0, 299), std::string("a")}) {
            EXPECT_EQ(scan.NameIs(i, other), names[i] == other) << i << " " << other.size();
        }
        // Tokens leave no gaps: one ends where the next starts, and the last ends with the text.
        EXPECT_EQ(i + 1 < scan.tokens.size() ? scan.tokens[i + 1].start : text.size(), scan.End(i));
    }
    EXPECT_EQ(scan.TagAttribute(0, "a"), "1");
    EXPECT_EQ(scan.TagAttribute(4, "x"), "y");
    // The name of an end tag starts after two bytes, the bracket and the slash.
    EXPECT_EQ(scan.NameStart(5), scan.tokens[5].start + 2);
    EXPECT_EQ(scan.NameEnd(5), scan.NameStart(5) + 300);
}

TEST(XmlTagScanner, WellFormedness)
{
    struct Case {
        const char* text;
        bool linked;
        bool unlinked;
    };
    // Rows with false, true can be cut into tokens but do not nest. Rows with false, false already
    // fail in the cutting, such as the comment whose opening dashes can't also serve as its
    // closing ones.
    const Case cases[] = {
        {"", true, true},
        {"plain text > & here", true, true},
        {"<a>", false, true},
        {"</a>", false, true},
        {"<a></b>", false, true},
        {"<a><b></a></b>", false, true},
        {"<a/ >", false, true}, // a start tag, never closed
        {"<a><!-- </a> --></a>", true, true},
        {"<a><![CDATA[</a>]]></a>", true, true},
        {"<a x=\"1>2\" y='it\"s'></a>", true, true},
        {"<a x=\"it's\"></a>", true, true},
        {"< a>", false, false},
        {"<>", false, false},
        {"</>", false, false},
        {"text<", false, false},
        {"<!-- open", false, false},
        {"<!-->", false, false},
        {"<?xml version=\"1.0\"?><a/><b/>", true, true},
        {"<!DOCTYPE x [<!ENTITY e \"v\">]><x/>", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlTagScanner(c.text, true).ok, c.linked) << c.text;
        EXPECT_EQ(XmlTagScanner(c.text, false).ok, c.unlinked) << c.text;
    }
    const XmlTagScanner comment("<a><!-- </a> --></a>", true);
    EXPECT_EQ(comment.tokens[1].kind, XmlTokenKind::Other);
    // The slash makes an empty tag only directly before the closing bracket; here a space stands
    // between them.
    EXPECT_EQ(XmlTagScanner("<a/ >", false).tokens[0].kind, XmlTokenKind::StartTag);
}

TEST(XmlTagScanner, TagAttribute)
{
    // Either kind of quote and spaces around the equals sign are accepted, and values come back
    // unescaped. A missing attribute gives an empty string, not an error.
    const std::string text = "<w:x w:id='7' a = \"&lt;b&gt;\" note=\"w:name=&quot;q&quot;\"/>";
    const XmlTagScanner scan(text, false);
    EXPECT_EQ(scan.TagAttribute(0, "w:id"), "7");
    EXPECT_EQ(scan.TagAttribute(0, "a"), "<b>");
    EXPECT_EQ(scan.TagAttribute(0, "id"), ""); // only w:id is there
    EXPECT_EQ(scan.TagAttribute(0, "missing"), "");
    // The search does not know attribute boundaries: it finds the first fit.
    const std::string inside = "<x title=\"a name='in'\" name=\"out\"/>";
    EXPECT_EQ(XmlTagScanner(inside, false).TagAttribute(0, "name"), "in");
}

// What a watcher is handed while the scan runs: each start or empty tag of
// its names, in text order, with the attributes and links the finished scan
// gives it; tags whose names agree only in length and last bytes, and end
// tags, are not handed over.
class SeenTags final : public XmlTagWatcher {
public:
    // A name's position in this list is the number Seen receives: 0 for w:bookmarkStart, 1 for
    // w:bookmarkEnd. The flag must equal the link argument of the scan being watched, since it
    // decides whether parent is read.
    explicit SeenTags(bool linked) : XmlTagWatcher({"w:bookmarkStart", "w:bookmarkEnd"}), linked_(linked) {}
    void Seen(const XmlTagScanner& scan, std::uint32_t index, std::size_t name) override
    {
        seen.push_back({index, name, scan.TagAttribute(index, "w:id"), linked_ ? scan.parent[index] : NoToken});
    }
    struct Tag {
        std::uint32_t index;
        std::size_t name;
        std::string id;
        std::uint32_t parent;
        bool operator==(const Tag&) const = default;
    };
    std::vector<Tag> seen;

private:
    bool linked_;
};

TEST(XmlTagScanner, WatcherSeesItsTagsAsTheScanMeetsThem)
{
    const std::string text = "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"a\"/><x:bookmarkStart w:id=\"2\"/>"
                             "<w:r><w:bookmarkEnd w:id='3'></w:bookmarkEnd></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>";
    for (const bool link : {true, false}) {
        SeenTags tags(link);
        const XmlTagScanner scan(text, link, &tags);
        ASSERT_TRUE(scan.ok);
        const std::uint32_t none = NoToken;
        // Token 2 has another prefix and token 5 is an end tag, so both are left out. Token 4 lies
        // in the w:r of token 3, the other two directly in token 0.
        const std::vector<SeenTags::Tag> expected = {
            {1, 0, "1", link ? 0u : none}, {4, 1, "3", link ? 3u : none}, {7, 1, "1", link ? 0u : none}};
        EXPECT_EQ(tags.seen, expected) << link;
    }
    // A scan that finds a fault hands over only the tags before it.
    SeenTags cut(true);
    // The end tag w:q does not close w:p, so the linking scan stops there and id 8 is never
    // reached.
    EXPECT_FALSE(XmlTagScanner("<w:p><w:bookmarkEnd w:id=\"9\"/></w:q><w:bookmarkEnd w:id=\"8\"/>", true, &cut).ok);
    ASSERT_EQ(cut.seen.size(), 1u);
    EXPECT_EQ(cut.seen.front().id, "9");
}

TEST(XmlEscapes, EscapeUnescapeStrip)
{
    // Only XmlEscape replaces the double quote; both leave the apostrophe alone.
    const std::string mixed = "a&b<c>d\"e'f";
    EXPECT_EQ(XmlEscape(mixed), "a&amp;b&lt;c&gt;d&quot;e'f");
    EXPECT_EQ(XmlEscapeText(mixed), "a&amp;b&lt;c&gt;d\"e'f");
    // Unescaping is a single pass: the ampersand it produces is not read again together with the
    // lt; behind it.
    EXPECT_EQ(XmlUnescape("&#65;&#x20AC;&amp;lt;"), "A\xE2\x82\xAC&lt;");
    EXPECT_EQ(XmlUnescape("a & b and no end"), "a & b and no end");
    // Unknown names, names in the wrong case and a number without digits stay as written.
    EXPECT_EQ(XmlUnescape("&nbsp;&AMP;&#;&quot;&apos;"), "&nbsp;&AMP;&#;\"'");
    EXPECT_EQ(XmlUnescape("&#x1F600;"), "\xF0\x9F\x98\x80");
    // The lone closing bracket between c and d is dropped too, though no tag is open there.
    EXPECT_EQ(StripTags("a<b x>c>d"), "acd");
    // A tag that is never closed takes the rest of the text with it.
    EXPECT_EQ(StripTags("a<b"), "a");
}

} // namespace
} // namespace BRV
