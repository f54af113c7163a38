/*
 * Checks functions that read and edit the XML parts of an Office package as strings: the list of
 * Word parts, content type overrides, relationships and custom properties. Most expectations
 * compare exact text, because markup that was already there has to survive an edit, and asking for
 * an override or relationship that is present must give the input back. Custom properties also go
 * round a loop: the output of WriteCustomProperties is checked by IsWellFormedPart and read again
 * by ParseCustomPropertiesXml, so escaping and namespace prefixes must hold for a parser too. The
 * tests share one constant and no state.
 */
#include "brevane/PackageParts.hpp"

#include "brevane/XmlPartCheck.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

// Ends in a dot so that a suffix such as "header+xml" completes the content type. The
// macro-enabled main document belongs to another family and is written out in full below.
const std::string W = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

TEST(PackageParts, ListWordParts)
{
    // The Default entry carries a main document type but names no part, so it adds nothing to the
    // list. The six overrides from footer2 to C: have an accepted type and fail on the name alone:
    // no leading slash, a ".." segment, a "." segment, an empty segment, a backslash, a colon. The
    // styles entry is the reverse, a good name with a type that is not listed.
    const std::string types = "<Types><Default Extension=\"xml\" ContentType=\"" + W +
                              "document.main+xml\"/>"
                              "<Override PartName=\"/word/header1.xml\" ContentType=\"" +
                              W +
                              "header+xml\"/>"
                              "<Override PartName=\"/word/document.xml\" "
                              "ContentType=\"application/vnd.ms-word.document.macroEnabled.main+xml\"/>"
                              "<Override PartName=\"/word/footer1.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"word/footer2.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"/../evil.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"/word/./x.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"/word//x.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"/word\\x.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"/C:/x.xml\" ContentType=\"" +
                              W +
                              "footer+xml\"/>"
                              "<Override PartName=\"/word/styles.xml\" ContentType=\"" +
                              W + "styles+xml\"/></Types>";
    // The main document comes first although header1 is declared before it, so the result does not
    // simply follow the input. The leading slash is dropped: "/word/header1.xml" becomes
    // "word/header1.xml".
    EXPECT_EQ(ListWordParts(types),
              (std::vector<std::string>{"word/document.xml", "word/header1.xml", "word/footer1.xml"}));
    // Text that does not parse gives an empty list, the same answer as a package without Word
    // parts.
    EXPECT_TRUE(ListWordParts("not xml <").empty());
}

TEST(PackageParts, OverridesAndRelationships)
{
    const std::string types = "<Types><Override PartName=\"/docProps/custom.xml\" ContentType=\"c\"/></Types>";
    // The part name alone decides: type "x" is asked for, but the existing entry with type "c"
    // stays and no second one is added.
    EXPECT_EQ(EnsureContentTypeOverride(types, "/docProps/custom.xml", "x"), types);
    // With two end tags the new entry goes before the last one, and the ampersand of the part name
    // is escaped for the attribute.
    EXPECT_EQ(EnsureContentTypeOverride("<Types></Types><Types></Types>", "/a&b", "t"),
              "<Types></Types><Types><Override PartName=\"/a&amp;b\" ContentType=\"t\"/></Types>");
    // A self-closing root has no end tag to insert before, so the text comes back without the
    // override. An unchanged result therefore does not prove that the override exists.
    EXPECT_EQ(EnsureContentTypeOverride("<Types/>", "/a", "t"), "<Types/>");
    const std::string rels =
        "<Relationships><Relationship Id=\"rId1\" Type=\"a\"/><Relationship Id=\"rId2\" Type=\"b\"/>"
        "<Relationship Id=\"rId4\" Type=\"c\"/></Relationships>";
    // The new id is the lowest free number, not one past the highest: 1, 2 and 4 are taken, which
    // gives rId3. With only rId5 taken, the next check expects rId1.
    EXPECT_NE(EnsureRelationship(rels, "t", "docProps/custom.xml")
                  .find("<Relationship Id=\"rId3\" Type=\"t\" "
                        "Target=\"docProps/custom.xml\"/>"),
              std::string::npos);
    EXPECT_NE(EnsureRelationship("<Relationships><Relationship Id=\"rId5\" Type=\"a\"/></Relationships>", "t", "x")
                  .find("Id=\"rId1\""),
              std::string::npos);
    // An existing relationship is recognised by its type. The target "elsewhere" plays no part, so
    // the entry is neither changed nor doubled.
    EXPECT_EQ(EnsureRelationship(rels, "b", "elsewhere"), rels);
    // Empty text stays empty, whereas WriteCustomProperties builds a whole part from it.
    EXPECT_EQ(EnsureRelationship("", "t", "x"), "");
}

TEST(PackageParts, CustomProperties)
{
    // The first value ends in U+0001 and U+000B, which XML 1.0 cannot hold even when escaped. The
    // last pair puts a quote into the name, where it would end the attribute, and has an empty
    // value.
    const std::string fresh = WriteCustomProperties("", {{"BRV Project Column", "A&<b>\"\x01\x0b"},
                                                         {"BRV Project Number", "7"},
                                                         {"BRV Template", "t.dotx"},
                                                         {"Na\"me", ""}});
    EXPECT_TRUE(IsWellFormedPart(fresh));
    // A search with rfind from position 0 can match only at the start, so this is a "starts with"
    // check: nothing may stand before the XML declaration.
    EXPECT_EQ(fresh.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Properties xmlns=\""
                          "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" xmlns:vt=\""
                          "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">",
                          0),
              0u);
    // Numbering starts at 2, so the fourth pair below gets pid 5. A quote may stay bare in element
    // text but has to become &quot; in the name attribute.
    EXPECT_NE(fresh.find("pid=\"2\" name=\"BRV Project Column\"><vt:lpwstr>A&amp;&lt;b&gt;\"</vt:lpwstr>"),
              std::string::npos);
    EXPECT_NE(fresh.find("pid=\"5\" name=\"Na&quot;me\""), std::string::npos);
    const auto read = ParseCustomPropertiesXml(fresh);
    // The two control characters are gone after the round trip, while the escaped ones return as
    // they were.
    EXPECT_EQ(read.at("BRV Project Column"), "A&<b>\"");
    EXPECT_EQ(read.at("Na\"me"), "");

    const std::string other =
        "<Properties xmlns:v=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<property fmtid=\"f\" pid=\"7\" name=\"BRV Version\"><v:i4>3</v:i4></property>"
        "<property fmtid=\"f\" pid=\"3\" name=\"Keep\"><v:lpwstr>k</v:lpwstr></property>"
        "<property pid=\"4\" name=\"Empty\"/></Properties>";
    // Reading takes the text of the value element whatever its variant type, here an i4.
    EXPECT_EQ(ParseCustomPropertiesXml(other).at("BRV Version"), "3");
    EXPECT_EQ(ParseCustomPropertiesXml(other).at("Empty"), "");
    // An update keeps the property's fmtid, pid and place and replaces the whole value element, so
    // i4 turns into lpwstr, which can hold "1.2". The self-closing property is opened to take its
    // value, and "Keep", which is not in the list, stays as it was.
    const std::string updated = WriteCustomProperties(other, {{"BRV Version", "1.2"}, {"Empty", "e"}});
    EXPECT_NE(updated.find("<property fmtid=\"f\" pid=\"7\" name=\"BRV Version\"><v:lpwstr>1.2</v:lpwstr></property>"
                           "<property fmtid=\"f\" pid=\"3\" name=\"Keep\"><v:lpwstr>k</v:lpwstr></property>"
                           "<property pid=\"4\" name=\"Empty\"><v:lpwstr>e</v:lpwstr></property>"),
              std::string::npos);
    // Malformed input is not carried over, even when there are no pairs to write.
    EXPECT_EQ(WriteCustomProperties("<Properties><broken></Properties>", {}).find("<broken>"), std::string::npos);

    // Another producer's prefixed root keeps its prefix and its properties.
    const std::string prefixed = "<op:Properties xmlns:op=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/"
                                 "2006/docPropsVTypes\"><op:property fmtid=\"f\" pid=\"2\" name=\"Theirs\">"
                                 "<vt:lpwstr>t</vt:lpwstr></op:property></op:Properties>";
    const std::string extended = WriteCustomProperties(prefixed, {{"BRV Version", "1"}});
    EXPECT_TRUE(IsWellFormedPart(extended));
    // The root's end tag takes 16 of the 17 characters cut off, the bracket before it the last
    // one. Everything ahead of that must be unchanged.
    EXPECT_EQ(extended.rfind(prefixed.substr(0, prefixed.size() - 17), 0), 0u);
    // The root declares no default namespace, so a property without the "op" prefix would belong
    // to none. Pid 2 is taken, hence 3.
    EXPECT_NE(extended.find("<op:property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"BRV "
                            "Version\"><vt:lpwstr>1</vt:lpwstr></op:property></op:Properties>"),
              std::string::npos);
    const auto both = ParseCustomPropertiesXml(extended);
    EXPECT_EQ(both.at("Theirs"), "t");
    EXPECT_EQ(both.at("BRV Version"), "1");
}

// New markup goes before the root's own end tag, never into a comment that
// holds the same text, and a package keeps one custom properties relationship
// whichever form of the standard names it.
TEST(PackageParts, InsertionPointsAndRelationshipTypes)
{
    // A plain search for the last "</Types>" would land in the comment, where no parser would see
    // the new entry.
    const std::string types = "<Types><Default Extension=\"xml\" ContentType=\"x\"/></Types>\r\n<!-- </Types> -->";
    EXPECT_EQ(EnsureContentTypeOverride(types, "/docProps/custom.xml", "c"),
              "<Types><Default Extension=\"xml\" ContentType=\"x\"/><Override PartName=\"/docProps/custom.xml\" "
              "ContentType=\"c\"/></Types>\r\n<!-- </Types> -->");
    const std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"a\"/></Relationships><![CDATA["
                             "</Relationships>]]>";
    EXPECT_EQ(EnsureRelationship(rels, "t", "x"),
              "<Relationships><Relationship Id=\"rId1\" Type=\"a\"/><Relationship Id=\"rId2\" Type=\"t\" "
              "Target=\"x\"/></Relationships><![CDATA[</Relationships>]]>");
    const std::string transitional =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
    const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties";
    // Runs both ways round: whichever form is present, asking for the other must leave the text
    // alone.
    for (const auto& [present, added] : {std::pair{strict, transitional}, std::pair{transitional, strict}}) {
        const std::string existing = "<Relationships><Relationship Id=\"rId3\" Type=\"" + present +
                                     "\" Target=\"docProps/custom.xml\"/></Relationships>";
        EXPECT_EQ(EnsureRelationship(existing, added, "docProps/custom.xml"), existing) << present;
    }
    const std::string props = "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "custom-properties\"></Properties><!-- </Properties> -->";
    const std::string written = WriteCustomProperties(props, {{"BRV Version", "1"}});
    EXPECT_TRUE(IsWellFormedPart(written));
    EXPECT_NE(written.find("</vt:lpwstr></property></Properties><!-- </Properties> -->"), std::string::npos);
}

// custom.xml as other producers write it: the prefix of the variant types is
// read from the root's declarations as a parser reads them, and where the
// root binds none, a prefix of our own is declared there.
TEST(PackageParts, CustomPropertiesStayNamespaceCorrect)
{
    const std::string cp = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
    const std::string vt = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    const std::string strictCp = "http://purl.oclc.org/ooxml/officeDocument/customProperties";
    const std::string strictVt = "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes";
    const std::string theirs = "<property fmtid=\"f\" pid=\"2\" name=\"Theirs\">";
    struct Case {
        const char* what;
        std::string text;
        std::string valueElement; // how our new property's value starts
    };
    // A prefix that the root binds to the matching types is reused. Otherwise "vt" is declared if
    // the root leaves it free, or else the first free numbered one: with vt and vt1 both taken,
    // the result is vt2. A strict root needs the strict types, so vt bound to the transitional
    // ones does not count and vt1 appears.
    const std::vector<Case> cases = {
        {"strict",
         "<Properties xmlns=\"" + strictCp + "\" xmlns:vt=\"" + strictVt + "\">" + theirs +
             "<vt:lpwstr>t</vt:lpwstr></property></Properties>",
         "<vt:lpwstr>"},
        {"strict, vt bound to the transitional types",
         "<Properties xmlns=\"" + strictCp + "\" xmlns:vt=\"" + vt + "\">" + theirs +
             "<vt:lpwstr>t</vt:lpwstr></property></Properties>",
         "<vt1:lpwstr>"},
        {"vt declared on a value element only",
         "<Properties xmlns=\"" + cp + "\">" + theirs + "<vt:lpwstr xmlns:vt=\"" + vt +
             "\">t</vt:lpwstr></property></Properties>",
         "<vt:lpwstr>"},
        {"the variant types as the default namespace",
         "<op:Properties xmlns:op=\"" + cp + "\" xmlns=\"" + vt +
             "\"><op:property fmtid=\"f\" pid=\"2\" name=\"Theirs\">"
             "<lpwstr>t</lpwstr></op:property></op:Properties>",
         "<vt:lpwstr>"},
        {"a default namespace before the declaration, apostrophes",
         "<Properties xmlns='" + cp + "' xmlns:v = '" + vt + "'>" + theirs +
             "<v:lpwstr>t</v:lpwstr></property></Properties>",
         "<v:lpwstr>"},
        {"vt bound elsewhere",
         "<Properties xmlns=\"" + cp + "\" xmlns:vt=\"urn:other\" xmlns:vt1=\"urn:more\">" + theirs +
             "<vt:x>t</vt:x></property></Properties>",
         "<vt2:lpwstr>"},
        {"the types' text inside an attribute value",
         "<Properties xmlns=\"" + cp + "\" note='xmlns:vt=\"" + vt + "\"'>" + theirs +
             "<x>t</x></property></Properties>",
         "<vt:lpwstr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Malformed input would be dropped by the writer, so a slip in a case's text would test
        // the wrong path. ASSERT ends the whole test here, not just this case.
        ASSERT_TRUE(IsWellFormedPart(c.text));
        // One name is new and one exists, so each case goes through both adding and replacing.
        const std::string out = WriteCustomProperties(c.text, {{"BRV Version", "1.2"}, {"Theirs", "changed"}});
        EXPECT_TRUE(IsWellFormedPart(out)) << out;
        // The expected tag has no attributes, so the declaration of its prefix must sit further
        // up, not on the value element.
        EXPECT_NE(out.find("name=\"BRV Version\">" + c.valueElement + "1.2<"), std::string::npos) << out;
        const auto read = ParseCustomPropertiesXml(out);
        EXPECT_EQ(read.at("BRV Version"), "1.2");
        EXPECT_EQ(read.at("Theirs"), "changed");
    }
    // A property that binds the prefix anew gets a value element that declares it.
    const std::string rebound =
        "<Properties xmlns=\"" + cp + "\" xmlns:vt=\"" + vt +
        "\"><property pid=\"2\" name=\"BRV Version\" xmlns:vt=\"urn:other\"><vt:x/></property></Properties>";
    // The root binds vt to the variant types, but the property binds it to "urn:other", so a bare
    // vt:lpwstr inside it would land in the wrong namespace.
    const std::string out = WriteCustomProperties(rebound, {{"BRV Version", "2"}});
    EXPECT_TRUE(IsWellFormedPart(out));
    EXPECT_NE(out.find("<vt:lpwstr xmlns:vt=\"" + vt + "\">2</vt:lpwstr>"), std::string::npos) << out;
}

} // namespace
} // namespace BRV
