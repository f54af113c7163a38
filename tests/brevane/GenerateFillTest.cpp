#include "brevane/GenerateFill.hpp"

#include "brevane/ResyncRefresh.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <optional>

namespace BRV {
namespace {

// A paragraph that declares Word's namespace, as a part must to pass the check.
std::string Para(const std::string& runs)
{
    return "<w:p xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + runs + "</w:p>";
}

TEST(GenerateFill, PlaceholderInOneRunBecomesBookmarkedValue)
{
    const std::vector<FieldValue> fields = {{"Client Name", "A&B <x>"}};
    const std::string part = Para("<w:r><w:rPr><w:b/></w:rPr><w:t>Dear {{Client Name}},</w:t></w:r>");
    std::int32_t counter = 5;
    FillStats stats;
    const std::string out = FillTemplatePart(part, fields, counter, stats);
    EXPECT_EQ(out, Para("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear </w:t></w:r>"
                        "<w:bookmarkStart w:id=\"5\" w:name=\"Client_Name__5\"/>"
                        "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">A&amp;B &lt;x&gt;</w:t></w:r>"
                        "<w:bookmarkEnd w:id=\"5\"/>"
                        "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">,</w:t></w:r>"));
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(stats.changedParts, 1);
    EXPECT_EQ(stats.updatedFields.count("Client Name"), 1u);
    EXPECT_TRUE(IsWellFormedPart(out));
}

TEST(GenerateFill, SplitPlaceholdersAreJoinedOrReported)
{
    const std::vector<FieldValue> fields = {{"Client Name", "V"}};
    const FieldIndex index = BuildFieldIndex(fields);
    FillStats stats;
    const std::string split = Para("<w:r><w:rPr><w:b/></w:rPr><w:t>{{Client</w:t></w:r><w:proofErr w:type=\"x\"/>"
                                   "<w:r><w:rPr><w:i/></w:rPr><w:t> Name}} more</w:t></w:r>");
    EXPECT_EQ(MergeSplitPlaceholders(split, index, stats),
              Para("<w:r><w:rPr><w:b/></w:rPr><w:t>{{Client Name}}</w:t></w:r>"
                   "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\"> more</w:t></w:r>"));
    const std::string tabbed = Para("<w:r><w:t>{{Client</w:t></w:r><w:r><w:tab/><w:t> Name}}</w:t></w:r>");
    EXPECT_EQ(MergeSplitPlaceholders(tabbed, index, stats), tabbed);
    MergeSplitPlaceholders(tabbed, index, stats);
    EXPECT_EQ(stats.splitFields, std::vector<std::string>{"Client Name"});
    EXPECT_TRUE(stats.missingFields.empty());
    const std::string overParagraph =
        "<w:p><w:r><w:t>{{Client</w:t></w:r></w:p><w:p><w:r><w:t> Name}}</w:t></w:r></w:p>";
    EXPECT_EQ(MergeSplitPlaceholders(overParagraph, index, stats), overParagraph);
    // A text element holding markup of its own (not Word's) is copied whole.
    const std::string nested = Para("<w:r><w:t>a<w:t>{{Client Name}}</w:t></w:t></w:r>");
    std::int32_t unused = 1;
    EXPECT_EQ(ReplacePlaceholders(nested, fields, index, unused, stats), nested);
    const std::string inAttribute = "<w:p w:x=\"{{Client Name}}\"/>";
    std::int32_t counter = 1;
    EXPECT_EQ(FillTemplatePart(inAttribute, fields, counter, stats), inAttribute);
}

// Placeholders whose braces themselves are cut between runs, and names typed
// with a line break: each is filled like the other cut placeholders, or
// reported as one to retype, never passed over and never named missing.
TEST(GenerateFill, CutBracesAndLineBreaksInPlaceholders)
{
    const std::vector<FieldValue> fields = {{"Client Name", "V"}};
    struct Case {
        const char* what;
        std::string runs;
        bool filled;
        std::vector<std::string> split;
    };
    const Case cases[] = {
        {"opening braces cut",
         "<w:r><w:rPr><w:b/></w:rPr><w:t>Dear {</w:t></w:r><w:r><w:t>{Client Name}},</w:t></w:r>",
         true,
         {}},
        {"opening braces cut by a proofing mark",
         "<w:r><w:t>{</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:t>{Client Name}}</w:t></w:r>",
         true,
         {}},
        {"closing braces cut", "<w:r><w:t>{{Client Name}</w:t></w:r><w:r><w:t>} after</w:t></w:r>", true, {}},
        {"every brace pair cut",
         "<w:r><w:t>{</w:t></w:r><w:r><w:t>{Client</w:t></w:r><w:r><w:t> Name}</w:t></w:r><w:r><w:t>}</w:t></w:r>",
         true,
         {}},
        {"opening braces cut by a tab",
         "<w:r><w:t>{</w:t></w:r><w:r><w:tab/><w:t>{Client Name}}</w:t></w:r>",
         false,
         {"Client Name"}},
        {"a line feed in one text element", "<w:r><w:t>{{Client\nName}}</w:t></w:r>", true, {}},
        {"a CR LF in one text element", "<w:r><w:t>{{Client\r\nName}}</w:t></w:r>", true, {}},
        {"a line feed in a cut placeholder", "<w:r><w:t>{{Client\n</w:t></w:r><w:r><w:t>Name}}</w:t></w:r>", true, {}},
        {"a line break where the name has none", "<w:r><w:t>{{Client Na\nme}}</w:t></w:r>", false, {}},
    };
    for (const Case& c : cases) {
        std::int32_t counter = 1;
        FillStats stats;
        const std::string out = FillTemplatePart(Para(c.runs), fields, counter, stats);
        EXPECT_EQ(stats.updatedFields.count("Client Name"), c.filled ? 1u : 0u) << c.what;
        EXPECT_EQ(out.find("Client_Name__1") != std::string::npos, c.filled) << c.what;
        EXPECT_EQ(stats.splitFields, c.split) << c.what;
        EXPECT_TRUE(IsWellFormedPart(out)) << c.what;
        if (c.filled || !c.split.empty()) {
            EXPECT_TRUE(stats.missingFields.empty()) << c.what << ": " << stats.missingFields.front();
        }
    }
    // The text around cut braces stays, in the runs it was in.
    std::int32_t counter = 1;
    FillStats stats;
    EXPECT_EQ(FillTemplatePart(Para("<w:r><w:rPr><w:b/></w:rPr><w:t>Dear {</w:t></w:r><w:r><w:t>{Client Name}}, "
                                    "hello</w:t></w:r>"),
                               fields, counter, stats),
              Para("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear </w:t></w:r>"
                   "<w:bookmarkStart w:id=\"1\" w:name=\"Client_Name__1\"/>"
                   "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">V</w:t></w:r><w:bookmarkEnd w:id=\"1\"/>"
                   "<w:r><w:t xml:space=\"preserve\">, hello</w:t></w:r>"));
    // A stray brace at the end of a run, and braces in separate paragraphs, are text.
    for (const std::string& text :
         std::vector<std::string>{Para("<w:r><w:t>a {</w:t></w:r><w:r><w:t>b} c</w:t></w:r>"),
                                  "<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                  "<w:p><w:r><w:t>{</w:t></w:r></w:p><w:p><w:r><w:t>{Client Name}}</w:t></w:r></w:p>"
                                  "</w:body>"}) {
        FillStats none;
        EXPECT_EQ(FillTemplatePart(text, fields, counter, none), text);
        EXPECT_TRUE(none.missingFields.empty());
    }
}

TEST(GenerateFill, MissingNamesAndValues)
{
    const std::vector<FieldValue> fields = {{"Client Name", "line1\r\nline2\tx\x07"}};
    std::int32_t counter = 1;
    FillStats stats;
    const std::string part = Para("<w:r><w:t>{{Nonexistent}} {{Nonexistent}} {{}} {{  }} {{ Client Name }} "
                                  "{{a{{Client Name}}</w:t></w:r>");
    const std::string out = FillTemplatePart(part, fields, counter, stats);
    EXPECT_EQ(stats.missingFields, (std::vector<std::string>{"Nonexistent", " Client Name "}));
    EXPECT_NE(out.find("{{a</w:t></w:r><w:bookmarkStart"), std::string::npos);
    EXPECT_EQ(ValueRunContent("line1\r\nline2\tx\x07"),
              "<w:t xml:space=\"preserve\">line1</w:t><w:br/><w:t xml:space=\"preserve\">line2</w:t><w:tab/>"
              "<w:t xml:space=\"preserve\">x</w:t>");
    EXPECT_EQ(ValueRunContent(""), "<w:t xml:space=\"preserve\"></w:t>");
    const std::string plain = Para("<w:r><w:t>nothing here</w:t></w:r>");
    FillStats untouched;
    EXPECT_EQ(FillTemplatePart(plain, fields, counter, untouched), plain);
    EXPECT_EQ(untouched.changedParts, 0);
}

TEST(GenerateFill, NewNumbersSkipIdsThePartUses)
{
    // The counter can land on an id the part already uses: past the id cap the
    // scans report 0x3FFFFFFF, and the next number may be taken.
    const std::vector<FieldValue> fields = {{"A", "1"}};
    const std::string part = "<w:body><w:ins w:id='1073741824'/><w:ins w:id=\"1073741825\"/>" +
                             Para("<w:r><w:t>{{A}}{{A}}</w:t></w:r>") + "</w:body>";
    std::int32_t counter = 0x40000000;
    FillStats stats;
    const std::string out = FillTemplatePart(part, fields, counter, stats);
    EXPECT_NE(out.find("w:name=\"A__1073741826\""), std::string::npos);
    EXPECT_NE(out.find("w:name=\"A__1073741827\""), std::string::npos);
    EXPECT_EQ(out.find("<w:bookmarkStart w:id=\"1073741824\""), std::string::npos);
}

// Runs `body` on a thread with a stack of `bytes`, as small as the stack of
// the threads the add-on runs on.
void OnStackOf(std::size_t bytes, const std::function<void()>& body)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    const auto trampoline = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Text boxes hold paragraphs whose runs hold text boxes again: 2,000 runs
// nested in each other, each with a placeholder of its own.
TEST(GenerateFill, DeeplyNestedRunsOnASmallStack)
{
    constexpr int Depth = 2000;
    std::string part = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body><w:p>";
    for (int level = 0; level < Depth; ++level) {
        part += "<w:r><w:t>{{Client Name}}</w:t><w:pict><v:shape><v:textbox><w:txbxContent><w:p>";
    }
    for (int level = 0; level < Depth; ++level) {
        part += "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
    }
    part += "</w:p></w:body></w:document>";
    const std::vector<FieldValue> fields = {{"Client Name", "ACME"}};
    std::string filled;
    std::string refreshed;
    FillStats stats;
    FillStats again;
    OnStackOf(1 << 20, [&] {
        std::int32_t counter = 1;
        filled = FillTemplatePart(part, fields, counter, stats);
        std::vector<FieldValue> changed = {{"Client Name", "Other"}};
        refreshed = FillDocumentPart(filled, changed, counter, again);
    });
    EXPECT_TRUE(XmlTagScanner(filled, true).ok);
    EXPECT_EQ(filled.find("{{"), std::string::npos);
    std::size_t values = 0;
    for (std::size_t at = filled.find(">ACME<"); at != std::string::npos; at = filled.find(">ACME<", at + 1)) {
        ++values;
    }
    EXPECT_EQ(values, static_cast<std::size_t>(Depth));
    EXPECT_EQ(stats.updatedFields, std::set<std::string>{"Client Name"});
    EXPECT_EQ(refreshed.find(">ACME<"), std::string::npos);
    EXPECT_TRUE(XmlTagScanner(refreshed, true).ok);
}

// Placeholders cut across runs are all joined in one pass over the part, the
// text after each join read as joined; a "{{" inside a tag after a join is
// left alone.
TEST(GenerateFill, SeveralSplitPlaceholdersJoinInOnePass)
{
    const std::vector<FieldValue> fields = {{"Client Name", "V"}, {"A", "W"}};
    const FieldIndex index = BuildFieldIndex(fields);
    FillStats stats;
    const std::string part = Para("<w:r><w:t>{{Client</w:t></w:r><w:r><w:t> Name}}</w:t></w:r>"
                                  "<w:r w:x=\"{{A}}\"><w:t>{{</w:t></w:r><w:proofErr/><w:r><w:t>A}} and "
                                  "{{</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>A}}!</w:t></w:r>");
    EXPECT_EQ(MergeSplitPlaceholders(part, index, stats),
              Para("<w:r><w:t>{{Client Name}}</w:t></w:r>"
                   "<w:r w:x=\"{{A}}\"><w:t>{{A}}</w:t></w:r><w:r><w:t xml:space=\"preserve\"> and "
                   "{{A}}</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">!</w:t></w:r>"));
    EXPECT_TRUE(stats.missingFields.empty());
    EXPECT_TRUE(stats.splitFields.empty());
}

// A placeholder of a known field that stands where no value can go is left
// and listed as such, by Generate and by Re-sync alike, never as a name the
// workbook lacks.
TEST(GenerateFill, PlaceholdersWhereNoValueCanGo)
{
    const std::vector<FieldValue> fields = {{"Client Name", "V"}};
    const std::string part = Para("<w:r><w:t><![CDATA[{{Client Name}}]]></w:t></w:r>"
                                  "<w:r><w:t>{{Client Name}}<!-- typed here --></w:t></w:r>"
                                  "<w:t>{{Client Name}}</w:t><w:r><w:t>{{Nobody}}</w:t></w:r>");
    for (const auto fill : {&FillTemplatePart, &FillDocumentPart}) {
        std::int32_t counter = 1;
        FillStats stats;
        EXPECT_EQ(fill(part, fields, counter, stats), part);
        EXPECT_EQ(stats.unfillableFields, std::vector<std::string>{"Client Name"});
        EXPECT_EQ(stats.missingFields, std::vector<std::string>{"Nobody"});
        EXPECT_EQ(stats.changedParts, 0);
    }
}

// Parts indented as python-docx's own files are: the line breaks and spaces
// between tags belong to no placeholder, and no name the report lists holds a
// line break.
TEST(GenerateFill, IndentedPartsKeepBlanksOutOfNames)
{
    const std::vector<FieldValue> fields = {{"Client Name", "V"}};
    const std::string part =
        Para("\n  <w:r>\n    <w:t>{{Client </w:t>\n  </w:r>\n  <w:r>\n    <w:rPr>\n      <w:b/>\n"
             "    </w:rPr>\n    <w:t>Name}}</w:t>\n  </w:r>\n  <w:r>\n    <w:t>{{Nobody</w:t>\n"
             "  </w:r>\n  <w:r>\n    <w:t> Here}} {{Two\r\nLines}} {{Three&#10;}}</w:t>\n  </w:r>\n");
    std::int32_t counter = 1;
    FillStats stats;
    const std::string out = FillTemplatePart(part, fields, counter, stats);
    EXPECT_EQ(stats.updatedFields, std::set<std::string>{"Client Name"});
    EXPECT_NE(out.find(">V</w:t>"), std::string::npos);
    EXPECT_TRUE(IsWellFormedPart(out));
    EXPECT_EQ(stats.missingFields, (std::vector<std::string>{"Nobody Here", "Two Lines", "Three "}));
    EXPECT_EQ(PlaceholderText("Client</w:t>\n  </w:r>\n  <w:r>\n    <w:t> Name"), "Client Name");
    EXPECT_EQ(BookmarkProblemText({"A\nB", BookmarkProblemKind::SeveralFields, "A\r\nB__1"}),
              "A B: the bookmark A B__1 fits more than one of these Excel fields");
}

// Word's namespace under another prefix than w: (as ElementTree writes it) is
// filled and refreshed in that prefix; the strict form of the namespace too. A
// part that spells Word's namespace in more than one way is left as it is and
// counted as unreadable; a part in other namespaces only is no Word part.
// The one pass that looks for placeholders and the last namespace
// declaration finds them wherever they lie, across the seams of the pieces
// it reads too.
TEST(GenerateFill, PartMarksAcrossTheText)
{
    constexpr std::size_t kSeam = std::size_t{1} << 16;
    const auto at = [](std::size_t offset, const std::string& mark, std::size_t size) {
        std::string text(size, '.');
        text.replace(offset, mark.size(), mark);
        return text;
    };
    struct Case {
        std::string text;
        bool placeholders;
        std::size_t lastDeclaration;
    };
    const Case cases[] = {
        {"", false, std::string::npos},
        {"{ {xmln s", false, std::string::npos},
        {"<a xmlns=\"u\"><b xmlns:p=\"v\">{{N}}</b></a>", true, 16},
        {at(kSeam - 1, "{{", 2 * kSeam), true, std::string::npos},
        {at(kSeam - 2, "xmlns", 2 * kSeam), false, kSeam - 2},
        {at(kSeam, "xmlns", kSeam + 5), false, kSeam},
        {at(3 * kSeam - 5, "xmlns", 3 * kSeam), false, 3 * kSeam - 5},
        {at(kSeam - 4, "xmlnsxmlns", 2 * kSeam), false, kSeam + 1},
    };
    for (const Case& c : cases) {
        const PartMarks marks = ReadPartMarks(c.text);
        EXPECT_EQ(marks.placeholders, c.placeholders) << c.text.size();
        EXPECT_EQ(marks.lastDeclaration, c.lastDeclaration) << c.text.size();
        EXPECT_EQ(marks.lastDeclaration, c.text.rfind("xmlns"));
    }
}

TEST(GenerateFill, WordNamespaceMatchedByNamespaceNotPrefix)
{
    const std::string main = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string strict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
    const std::vector<FieldValue> fields = {{"Client Name", "V"}};
    const std::vector<FieldValue> changed = {{"Client Name", "W"}};
    const std::string ns0 = "<ns0:document xmlns:ns0=\"" + main +
                            "\"><ns0:body><ns0:p><ns0:r><ns0:rPr><ns0:b/>"
                            "</ns0:rPr><ns0:t>Dear {{Client</ns0:t></ns0:r><ns0:r><ns0:t> Name}}</ns0:t></ns0:r>"
                            "</ns0:p></ns0:body></ns0:document>";
    std::int32_t counter = 1;
    FillStats stats;
    const std::string filled = FillTemplatePart(ns0, fields, counter, stats);
    EXPECT_NE(filled.find("<ns0:bookmarkStart ns0:id=\"1\" ns0:name=\"Client_Name__1\"/><ns0:r><ns0:rPr><ns0:b/>"
                          "</ns0:rPr><ns0:t xml:space=\"preserve\">V</ns0:t></ns0:r><ns0:bookmarkEnd ns0:id=\"1\"/>"),
              std::string::npos)
        << filled;
    EXPECT_EQ(filled.find("w:"), std::string::npos);
    EXPECT_TRUE(IsWellFormedPart(filled));
    EXPECT_EQ(BookmarkNames(filled), std::vector<std::string>{"Client_Name__1"});
    EXPECT_EQ(BookmarkTextForField(filled, "Client Name"), "V");
    FillStats again;
    const std::string refreshed = FillDocumentPart(filled, changed, counter, again);
    EXPECT_EQ(again.updatedFields, std::set<std::string>{"Client Name"});
    EXPECT_NE(refreshed.find("<ns0:t xml:space=\"preserve\">W</ns0:t>"), std::string::npos);

    // A root whose declarations run past the part's first 4 KiB, and a root
    // behind a long comment, are read all the same.
    std::string many;
    for (int k = 0; k < 120; ++k)
        many += " xmlns:a" + std::to_string(k) + "=\"urn:a-rather-long-namespace-name-" + std::to_string(k) + "\"";
    const std::string openTag = "<ns0:document";
    for (const std::string& longHead :
         {openTag + many + ns0.substr(openTag.size()), "<!--" + std::string(5000, 'c') + "-->" + ns0}) {
        FillStats longStats;
        std::int32_t number = 1;
        const std::string out = FillTemplatePart(longHead, fields, number, longStats);
        EXPECT_EQ(longStats.unreadableParts, 0) << longHead.size();
        EXPECT_NE(out.find("<ns0:bookmarkStart ns0:id=\"1\" ns0:name=\"Client_Name__1\"/>"), std::string::npos)
            << longHead.size();
    }

    const std::string strictPart = "<w:document xmlns:w=\"" + strict +
                                   "\"><w:body><w:p><w:r><w:t>{{Client Name}}"
                                   "</w:t></w:r></w:p></w:body></w:document>";
    FillStats strictStats;
    EXPECT_NE(FillTemplatePart(strictPart, fields, counter, strictStats).find(">V</w:t>"), std::string::npos);

    const std::string run = "<w:r><w:t>{{Client Name}}</w:t></w:r>";
    struct Case {
        const char* what;
        std::string part;
        std::int32_t unreadable;
    };
    const Case left[] = {
        {"the default namespace",
         "<document xmlns=\"" + main + "\" xmlns:w=\"" + main +
             "\"><body><p><r><t>{{Client Name}}</t></r></p></body></document>",
         1},
        {"two prefixes",
         "<w:document xmlns:w=\"" + main + "\" xmlns:x=\"" + main + "\"><w:body><x:p>" + run +
             "</x:p></w:body></w:document>",
         1},
        {"w bound anew inside",
         "<w:document xmlns:w=\"" + main + "\"><w:body><w:p xmlns:w=\"urn:other\">" + run +
             "</w:p></w:body></w:document>",
         1},
        {"declared below the root",
         "<x:document xmlns:x=\"urn:x\"><w:p xmlns:w=\"" + main + "\">" + run + "</w:p></x:document>", 1},
        {"transitional and strict",
         "<w:document xmlns:w=\"" + main + "\"><w:body><s:p xmlns:s=\"" + strict + "\">" + run +
             "</s:p></w:body></w:document>",
         1},
        {"another namespace only", "<w:p xmlns:w=\"urn:other\">" + run + "</w:p>", 0},
    };
    for (const Case& c : left) {
        for (const auto fill : {&FillTemplatePart, &FillDocumentPart}) {
            FillStats leftStats;
            EXPECT_EQ(fill(c.part, fields, counter, leftStats), c.part) << c.what;
            EXPECT_EQ(leftStats.unreadableParts, c.unreadable) << c.what;
            EXPECT_TRUE(leftStats.missingFields.empty() && leftStats.unfillableFields.empty()) << c.what;
        }
    }
}

// Bookmark ids are unique across the document's parts: with every part's ids
// noted first, the body's new bookmark skips an id only a header uses (one
// the scans for the first number missed, written with blanks around "=").
TEST(GenerateFill, NewIdsAreUniqueAcrossTheDocumentsParts)
{
    const std::vector<FieldValue> fields = {{"A", "1"}};
    const std::string body = Para("<w:r><w:t>{{A}}</w:t></w:r>");
    const std::string header = "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:p><w:bookmarkStart w:id = \"7\" w:name=\"_Toc1\"/><w:r><w:t>{{A}}</w:t></w:r>"
                               "<w:bookmarkEnd w:id = \"7\"/></w:p></w:hdr>";
    ASSERT_EQ(MaxWordElementId(header), -1);
    std::int32_t counter = 7;
    FillStats stats;
    for (const std::string* part : {&body, &header}) {
        NoteWordIds(*part, stats);
    }
    const std::string filledBody = FillTemplatePart(body, fields, counter, stats);
    const std::string filledHeader = FillTemplatePart(header, fields, counter, stats);
    EXPECT_NE(filledBody.find("<w:bookmarkStart w:id=\"8\" w:name=\"A__8\"/>"), std::string::npos) << filledBody;
    EXPECT_NE(filledHeader.find("<w:bookmarkStart w:id=\"9\" w:name=\"A__9\"/>"), std::string::npos) << filledHeader;
}

// A batch finds a part it prepared by the address of the part's text; a
// text at that address that is no longer the one prepared there (another
// template's part in the same string) is prepared again, so the fill is
// the one the text alone gets.
TEST(GenerateFill, PreparedPartsFollowTheTextNotItsAddress)
{
    const std::vector<FieldValue> fields = {{"A", "1"}, {"B", "2"}};
    const std::string texts[] = {
        Para("<w:r><w:t>{{A</w:t></w:r><w:r><w:t>}} and {{C}}</w:t></w:r>"),
        Para("<w:r><w:t>{{B}}</w:t></w:r><w:r><w:t>{{</w:t></w:r><w:r><w:t>A}}</w:t></w:r>"),
        Para("<w:r><w:t>{{A</w:t></w:r><w:r><w:t>}} and {{C}}</w:t></w:r>"),
    };
    std::optional<FieldIndex> index;
    PreparedParts prepared;
    std::string part;
    for (const std::string& text : texts) {
        part = text;
        std::int32_t counter = 1;
        FillStats stats;
        const std::string kept = FillTemplatePartWithIndex(part, fields, index, counter, stats, &prepared);
        std::int32_t aloneCounter = 1;
        FillStats alone;
        EXPECT_EQ(kept, FillTemplatePart(part, fields, aloneCounter, alone)) << text;
        EXPECT_EQ(stats.missingFields, alone.missingFields) << text;
        EXPECT_EQ(stats.splitFields, alone.splitFields) << text;
        EXPECT_EQ(stats.updatedFields, alone.updatedFields) << text;
    }
    EXPECT_EQ(prepared.size(), 1u);
}

} // namespace
} // namespace BRV
