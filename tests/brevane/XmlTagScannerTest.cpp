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
    EXPECT_EQ(scan.match[0], 6u);
    EXPECT_EQ(scan.match[1], 5u);
    EXPECT_EQ(scan.match[2], 4u);
    EXPECT_EQ(scan.parent[3], 2u);
    EXPECT_EQ(scan.parent[4], 1u);
    EXPECT_EQ(scan.parent[0], NoToken);
    EXPECT_EQ(scan.parent[6], NoToken);
    EXPECT_EQ(scan.NameOf(2), "w:t");
    EXPECT_EQ(scan.tokens[3].kind, XmlTokenKind::Text);
    EXPECT_EQ(scan.tokens.back().end, text.size());
}

TEST(XmlTagScanner, WellFormedness)
{
    struct Case {
        const char* text;
        bool linked;
        bool unlinked;
    };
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
    EXPECT_EQ(XmlTagScanner("<a/ >", false).tokens[0].kind, XmlTokenKind::StartTag);
}

TEST(XmlTagScanner, TagAttribute)
{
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

TEST(XmlEscapes, EscapeUnescapeStrip)
{
    const std::string mixed = "a&b<c>d\"e'f";
    EXPECT_EQ(XmlEscape(mixed), "a&amp;b&lt;c&gt;d&quot;e'f");
    EXPECT_EQ(XmlEscapeText(mixed), "a&amp;b&lt;c&gt;d\"e'f");
    EXPECT_EQ(XmlUnescape("&#65;&#x20AC;&amp;lt;"), "A\xE2\x82\xAC&lt;");
    EXPECT_EQ(XmlUnescape("a & b and no end"), "a & b and no end");
    EXPECT_EQ(XmlUnescape("&nbsp;&AMP;&#;&quot;&apos;"), "&nbsp;&AMP;&#;\"'");
    EXPECT_EQ(XmlUnescape("&#x1F600;"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(StripTags("a<b x>c>d"), "acd");
    EXPECT_EQ(StripTags("a<b"), "a");
}

} // namespace
} // namespace BRV
