#include "brevane/FileNamePattern.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

const std::string NotToken = " isn't a token. Use {project}, {template}, {date} or {{Field Name}}.";

TEST(FileNamePattern, ValidationMessages)
{
    const std::vector<std::string> fields = {"Client", "Caf\xC3\xA9", "A/B"};
    const std::pair<const char*, std::string> cases[] = {
        {"{ Project } - {DATE}", ""},
        {"{project} - {template}.DOCX", ""},
        {"", "Enter a pattern for the file names, for example {project} - {template}."},
        {"   ", "Enter a pattern for the file names, for example {project} - {template}."},
        {"  .docx", "Enter a pattern for the file names, for example {project} - {template}."},
        {"{project", "Close the token with }."},
        {"x {", "Close the token with }."},
        {"{{Client", "Close the {{Field Name}} token with }}."},
        {"{{Client}", "Close the {{Field Name}} token with }}."},
        {"a{{", "Close the {{Field Name}} token with }}."},
        {"{{}}", "Write the Field Name between {{ and }}."},
        {"{{   }}", "Write the Field Name between {{ and }}."},
        {"{{Nope}}", "The workbook has no field \xE2\x80\x9CNope\xE2\x80\x9D."},
        {"{{ cafe }}", ""},
        {"{foo}", "\xE2\x80\x9C{foo}\xE2\x80\x9D" + NotToken},
        {"{}", "\xE2\x80\x9C{}\xE2\x80\x9D" + NotToken},
        {"A/B {project}", "File names can't contain / \\ : * ? \" < > |"},
        {"{{A/B}}", ""},
        {"{foo} {bar", "\xE2\x80\x9C{foo}\xE2\x80\x9D" + NotToken},
        {"tab\there", "File names can't contain / \\ : * ? \" < > |"},
    };
    for (const auto& [pattern, message] : cases) {
        EXPECT_EQ(ValidateFileNamePattern(pattern, fields), message) << pattern;
    }
    EXPECT_EQ(ValidateFileNamePattern("{{Client}}", {}), "The workbook has no field \xE2\x80\x9C"
                                                         "Client\xE2\x80\x9D.");
}

TEST(FileNamePattern, Expansion)
{
    const std::vector<FieldValue> fields = {{"Client", " ACME "}, {"Caf\xC3\xA9", "Latte"}};
    PatternValues v{"  North/South: Phase 2.  ", "Letter", "2025-03-07", &fields};
    EXPECT_EQ(ExpandFileNamePattern("{project}", v), "North-South- Phase 2.docx");
    v.project = "North";
    EXPECT_EQ(ExpandFileNamePattern("{project} - {template}.DOCX", v), "North - Letter.docx");
    EXPECT_EQ(ExpandFileNamePattern("{{client}} {{cafe}} {date}", v), "ACME Latte 2025-03-07.docx");
    EXPECT_EQ(ExpandFileNamePattern("{{Name}}", v), "Document.docx");
    EXPECT_EQ(ExpandFileNamePattern("a{b {project}", v), "a{b North.docx");
    PatternValues none{"", "", "", nullptr};
    EXPECT_EQ(ExpandFileNamePattern("{{Client}}. .", none), "Document.docx");
}

TEST(FileNamePattern, SanitizeAndHelpers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CON", "_CON"},          {"con.report", "_con.report"},
        {"Lpt3", "_Lpt3"},        {"com0", "com0"},
        {"com10", "com10"},       {"console", "console"},
        {"Report...", "Report"},  {" .hidden", ".hidden"},
        {"a\tb\nc|d", "a b c-d"}, {"", "Project"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(SanitizeFileName(in, "Project"), out) << in;
    }
    EXPECT_EQ(SanitizeFileName(std::string(200, 'x'), "D"), std::string(120, 'x'));
    std::string e120;
    for (int i = 0; i < 121; ++i) {
        e120 += "\xC3\xA9";
    }
    EXPECT_EQ(SanitizeFileName(e120, "D").size(), 240u);
    // A reserved name at the limit: its mark takes the place of the last code
    // point, and cleaning the result again changes nothing.
    const std::string reserved = "con." + std::string(116, 'x') + "y";
    const std::string cleaned = SanitizeFileName(reserved, "D");
    EXPECT_EQ(cleaned, "_con." + std::string(115, 'x'));
    EXPECT_EQ(SanitizeFileName(cleaned, "D"), cleaned);
    EXPECT_EQ(FileStemOf("C:\\docs\\notes"), "notes");
    EXPECT_EQ(FileStemOf("/x/.docx"), ".docx");
    EXPECT_EQ(FileStemOf("a.b.docx"), "a.b");
    EXPECT_EQ(FileStemOf("x."), "x");
    EXPECT_EQ(FileStemOf("dir/.."), "..");
    EXPECT_EQ(FileStemOf("C:\\t\\file.docx:stream"), "file");
    EXPECT_TRUE(NamesEqualLoose(" Client ", "cLIENT"));
    EXPECT_TRUE(FieldNameMatches("Caf\xC3\xA9", "cafe"));
    EXPECT_EQ(QuoteName("a"), "\xE2\x80\x9C"
                              "a\xE2\x80\x9D");
}

} // namespace
} // namespace BRV
