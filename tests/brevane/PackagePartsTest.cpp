#include "brevane/PackageParts.hpp"

#include "brevane/XmlPartCheck.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

const std::string W = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

TEST(PackageParts, ListWordParts) {
    const std::string types = "<Types><Default Extension=\"xml\" ContentType=\"" + W + "document.main+xml\"/>"
                              "<Override PartName=\"/word/header1.xml\" ContentType=\"" + W + "header+xml\"/>"
                              "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.ms-word.document.macroEnabled.main+xml\"/>"
                              "<Override PartName=\"/word/footer1.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"word/footer2.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"/../evil.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"/word/./x.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"/word//x.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"/word\\x.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"/C:/x.xml\" ContentType=\"" + W + "footer+xml\"/>"
                              "<Override PartName=\"/word/styles.xml\" ContentType=\"" + W + "styles+xml\"/></Types>";
    EXPECT_EQ(ListWordParts(types),
              (std::vector<std::string>{"word/document.xml", "word/header1.xml", "word/footer1.xml"}));
    EXPECT_TRUE(ListWordParts("not xml <").empty());
}

TEST(PackageParts, OverridesAndRelationships) {
    const std::string types = "<Types><Override PartName=\"/docProps/custom.xml\" ContentType=\"c\"/></Types>";
    EXPECT_EQ(EnsureContentTypeOverride(types, "/docProps/custom.xml", "x"), types);
    EXPECT_EQ(EnsureContentTypeOverride("<Types></Types><Types></Types>", "/a&b", "t"),
              "<Types></Types><Types><Override PartName=\"/a&amp;b\" ContentType=\"t\"/></Types>");
    EXPECT_EQ(EnsureContentTypeOverride("<Types/>", "/a", "t"), "<Types/>");
    const std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"a\"/><Relationship Id=\"rId2\" Type=\"b\"/>"
                             "<Relationship Id=\"rId4\" Type=\"c\"/></Relationships>";
    EXPECT_NE(EnsureRelationship(rels, "t", "docProps/custom.xml").find("<Relationship Id=\"rId3\" Type=\"t\" "
                                                                       "Target=\"docProps/custom.xml\"/>"),
              std::string::npos);
    EXPECT_NE(EnsureRelationship("<Relationships><Relationship Id=\"rId5\" Type=\"a\"/></Relationships>", "t", "x")
                  .find("Id=\"rId1\""),
              std::string::npos);
    EXPECT_EQ(EnsureRelationship(rels, "b", "elsewhere"), rels);
    EXPECT_EQ(EnsureRelationship("", "t", "x"), "");
}

TEST(PackageParts, CustomProperties) {
    const std::string fresh = WriteCustomProperties("", {{"BRV Project Column", "A&<b>\"\x01\x0b"},
                                                         {"BRV Project Number", "7"},
                                                         {"BRV Template", "t.dotx"},
                                                         {"Na\"me", ""}});
    EXPECT_TRUE(IsWellFormedPart(fresh));
    EXPECT_EQ(fresh.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Properties xmlns=\""
                          "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" xmlns:vt=\""
                          "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">", 0),
              0u);
    EXPECT_NE(fresh.find("pid=\"2\" name=\"BRV Project Column\"><vt:lpwstr>A&amp;&lt;b&gt;\"</vt:lpwstr>"),
              std::string::npos);
    EXPECT_NE(fresh.find("pid=\"5\" name=\"Na&quot;me\""), std::string::npos);
    const auto read = ParseCustomPropertiesXml(fresh);
    EXPECT_EQ(read.at("BRV Project Column"), "A&<b>\"");
    EXPECT_EQ(read.at("Na\"me"), "");

    const std::string other = "<Properties xmlns:v=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                              "<property fmtid=\"f\" pid=\"7\" name=\"BRV Version\"><v:i4>3</v:i4></property>"
                              "<property fmtid=\"f\" pid=\"3\" name=\"Keep\"><v:lpwstr>k</v:lpwstr></property>"
                              "<property pid=\"4\" name=\"Empty\"/></Properties>";
    EXPECT_EQ(ParseCustomPropertiesXml(other).at("BRV Version"), "3");
    EXPECT_EQ(ParseCustomPropertiesXml(other).at("Empty"), "");
    const std::string updated = WriteCustomProperties(other, {{"BRV Version", "1.2"}, {"Empty", "e"}});
    EXPECT_NE(updated.find("<property fmtid=\"f\" pid=\"7\" name=\"BRV Version\"><v:lpwstr>1.2</v:lpwstr></property>"
                           "<property fmtid=\"f\" pid=\"3\" name=\"Keep\"><v:lpwstr>k</v:lpwstr></property>"
                           "<property pid=\"4\" name=\"Empty\"><v:lpwstr>e</v:lpwstr></property>"),
              std::string::npos);
    EXPECT_EQ(WriteCustomProperties("<Properties><broken></Properties>", {}).find("<broken>"), std::string::npos);

    // Another producer's prefixed root keeps its prefix and its properties.
    const std::string prefixed = "<op:Properties xmlns:op=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/"
                                 "2006/docPropsVTypes\"><op:property fmtid=\"f\" pid=\"2\" name=\"Theirs\">"
                                 "<vt:lpwstr>t</vt:lpwstr></op:property></op:Properties>";
    const std::string extended = WriteCustomProperties(prefixed, {{"BRV Version", "1"}});
    EXPECT_TRUE(IsWellFormedPart(extended));
    EXPECT_EQ(extended.rfind(prefixed.substr(0, prefixed.size() - 17), 0), 0u);
    EXPECT_NE(extended.find("<op:property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"BRV "
                            "Version\"><vt:lpwstr>1</vt:lpwstr></op:property></op:Properties>"),
              std::string::npos);
    const auto both = ParseCustomPropertiesXml(extended);
    EXPECT_EQ(both.at("Theirs"), "t");
    EXPECT_EQ(both.at("BRV Version"), "1");
}

} // namespace
} // namespace BRV
