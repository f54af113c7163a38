/*
 * Checks how bookmarked text in WordprocessingML is refreshed from a list of field values: text is
 * replaced where a value differs, and a bookmark that can't take its value is reported and left
 * byte for byte alone. Two small builders assemble the XML, which then goes through
 * FillDocumentPart, or through RefreshBookmarks with an index that BuildFieldIndex made from the
 * same field list. Results gather in a FillStats, so each run that is checked gets a fresh one.
 * Output is compared as whole strings, so attribute order and spacing count too.
 */
#include "brevane/ResyncRefresh.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

// The id stands on both tags because it is what pairs them; the name is on the start alone.
// `inside` goes in as it is and must already be XML.
std::string Bm(const std::string& id, const std::string& name, const std::string& inside)
{
    return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + name + "\"/>" + inside + "<w:bookmarkEnd w:id=\"" + id +
           "\"/>";
}

// `text` is not escaped here, so a caller writes entities itself, as Readers does with "P-&amp;1".
// Run properties come before w:t, as the schema orders them.
std::string TextRun(const std::string& text, const std::string& props = "")
{
    return "<w:r>" + props + "<w:t>" + text + "</w:t></w:r>";
}

TEST(ResyncRefresh, RewritesOnlyChangedBookmarks)
{
    const std::vector<FieldValue> fields = {{"Client", "New\r\nLine"}, {"Site", "Old"}};
    const std::string same = Bm("2", "Site__2", TextRun("Old"));
    // Client's old text "Old" is split into a bold "Ol" and an italic "d" with a proofing mark
    // between. The refresh replaces all three by one run that keeps the first run's properties, so
    // bold stays and italic goes. CR LF in the new value becomes a single w:br.
    const std::string part =
        "<w:p>" +
        Bm("1", "Client__1",
           TextRun("Ol", "<w:rPr><w:b/></w:rPr>") + "<w:proofErr/>" + TextRun("d", "<w:rPr><w:i/></w:rPr>")) +
        same + "</w:p>";
    // Lies above the ids 1 and 2 that the part already uses.
    std::int32_t counter = 10;
    FillStats stats;
    const std::string out = FillDocumentPart(part, fields, counter, stats);
    EXPECT_EQ(out, "<w:p>" +
                       Bm("1", "Client__1",
                          "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">New</w:t><w:br/>"
                          "<w:t xml:space=\"preserve\">Line</w:t></w:r>") +
                       same + "</w:p>");
    EXPECT_EQ(stats.updatedFields, std::set<std::string>{"Client"});
    EXPECT_EQ(UnchangedCount(stats), 1);
    // The value read back equals the workbook's, so a second refresh changes nothing.
    FillStats again;
    EXPECT_EQ(FillDocumentPart(out, fields, counter, again), out);
    EXPECT_EQ(again.changedParts, 0);
    // Client now counts as unchanged beside Site, which makes two.
    EXPECT_EQ(UnchangedCount(again), 2);
}

TEST(ResyncRefresh, ProblemKinds)
{
    // A space and a hyphen both turn into an underscore in a bookmark name, so the last two fields
    // both fit Client_Name__3 and neither can claim it.
    const std::vector<FieldValue> fields = {{"A", "x"}, {"B", "y"}, {"Client Name", "1"}, {"Client-Name", "2"}};
    const std::string part = "<w:body>"
                             "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"A__1\"/>" +
                             TextRun("a") +
                             "</w:p><w:p><w:bookmarkEnd w:id=\"1\"/></w:p>"
                             "<w:p><w:bookmarkStart w:id=\"2\" w:name=\"B__2\"/><w:hyperlink>" +
                             TextRun("b") +
                             "</w:hyperlink>"
                             "<w:bookmarkEnd w:id=\"2\"/></w:p>"
                             "<w:p>" +
                             Bm("3", "Client_Name__3", "") +
                             "</w:p>"
                             "</w:body>";
    std::int32_t counter = 10;
    FillStats stats;
    const std::string out = FillDocumentPart(part, fields, counter, stats);
    EXPECT_EQ(out, part);
    // The shared name is reported first although its bookmark is the last one in the part; the
    // indexes below rely on that order.
    ASSERT_EQ(stats.problems.size(), 3u);
    EXPECT_EQ(BookmarkProblemText(stats.problems[0]), "Client Name / Client-Name: the bookmark Client_Name__3 fits "
                                                      "more than one of these Excel fields");
    EXPECT_EQ(BookmarkProblemText(stats.problems[1]), "A: the bookmark spans several paragraphs");
    EXPECT_EQ(BookmarkProblemText(stats.problems[2]), "B: the bookmark holds more than text (a picture, field, link, "
                                                      "content control or tracked change)");
    using Kind = BookmarkProblemKind;
    EXPECT_EQ(BookmarkProblemText({"A", Kind::Overlap, "B"}),
              "A: the bookmark overlaps the one of B (a document made before 1.2.0.0)");
    EXPECT_EQ(BookmarkProblemText({"A", Kind::EmptyBetweenParagraphs, ""}),
              "A: the bookmark is empty and lies between paragraphs, where the value can't go");
    EXPECT_EQ(BookmarkProblemText({"A", Kind::SeveralCells, ""}), "A: the bookmark spans several table cells");
    // A value outside the enum gets the wording of MoreThanText.
    EXPECT_EQ(BookmarkProblemText({"A", static_cast<Kind>(9), ""}), BookmarkProblemText({"A", Kind::MoreThanText, ""}));
}

TEST(ResyncRefresh, OverlapEmptyAndMarkers)
{
    const std::vector<FieldValue> fields = {{"A", "x"}, {"B", "y"}, {"C", "z"}};
    // A opens, B opens, A closes, B closes: neither encloses the other, so rewriting one would cut
    // into the other. Both are reported, each naming its counterpart in `other`.
    const std::string overlap = "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"A__1\"/>" + TextRun("x") +
                                "<w:bookmarkStart w:id=\"2\" w:name=\"B__2\"/>" + TextRun("y") +
                                "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"2\"/></w:p>";
    FillStats stats;
    const FieldIndex index = BuildFieldIndex(fields);
    EXPECT_EQ(RefreshBookmarks(overlap, fields, index, stats), overlap);
    ASSERT_EQ(stats.problems.size(), 2u);
    EXPECT_EQ(stats.problems[0].kind, BookmarkProblemKind::Overlap);
    EXPECT_EQ(stats.problems[0].other, "B");
    EXPECT_EQ(stats.problems[1].other, "A");

    // A run can't stand directly under w:body, so an empty bookmark there has no place for text.
    const std::string between = "<w:body>" + Bm("4", "C__4", "") + "</w:body>";
    FillStats kind4;
    EXPECT_EQ(RefreshBookmarks(between, fields, index, kind4), between);
    ASSERT_EQ(kind4.problems.size(), 1u);
    EXPECT_EQ(kind4.problems[0].kind, BookmarkProblemKind::EmptyBetweenParagraphs);

    // Inside a paragraph an empty bookmark can be filled. With no run of its own to copy from, the
    // new run takes the bold of the run before it.
    const std::string empty = "<w:p>" + TextRun("Dear ", "<w:rPr><w:b/></w:rPr>") + Bm("5", "C__5", "") + "</w:p>";
    FillStats filled;
    EXPECT_EQ(RefreshBookmarks(empty, fields, index, filled),
              "<w:p>" + TextRun("Dear ", "<w:rPr><w:b/></w:rPr>") +
                  Bm("5", "C__5", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">z</w:t></w:r>") + "</w:p>");

    // The comment range markers stay on their own sides of the new run; losing one would leave the
    // comment's other marker without its partner.
    const std::string marked =
        "<w:p>" +
        Bm("6", "C__6", "<w:commentRangeStart w:id=\"9\"/>" + TextRun("old") + "<w:commentRangeEnd w:id=\"9\"/>") +
        "</w:p>";
    FillStats kept;
    EXPECT_EQ(RefreshBookmarks(marked, fields, index, kept),
              "<w:p>" +
                  Bm("6", "C__6",
                     "<w:commentRangeStart w:id=\"9\"/><w:r><w:t xml:space=\"preserve\">z</w:t>"
                     "</w:r><w:commentRangeEnd w:id=\"9\"/>") +
                  "</w:p>");

    // The end tag has the right id but comes before the start, so it closes nothing and C doesn't
    // count as bookmarked.
    const std::string endBefore = "<w:p><w:bookmarkEnd w:id=\"7\"/><w:bookmarkStart w:id=\"7\" w:name=\"C__7\"/></w:p>";
    FillStats ignored;
    EXPECT_EQ(RefreshBookmarks(endBefore, fields, index, ignored), endBefore);
    EXPECT_TRUE(ignored.bookmarkedFields.empty());
}

// A bookmark's end is the first later end with its id, however many other
// bookmarks lie between: other bookmarks' ends, and ends of its own id
// before its start, do not count.
TEST(ResyncRefresh, EndsFarFromTheirStart)
{
    const std::vector<FieldValue> fields = {{"A", "new"}};
    std::string others;
    std::string starts;
    std::string ends;
    // Builds the same twelve empty bookmarks, ids 100 to 111, in two layouts: `others` closes each
    // one at once, while `starts` and `ends` hold the tags grouped.
    for (int k = 0; k < 12; ++k) {
        const std::string id = std::to_string(100 + k);
        others += Bm(id, "_Ref" + std::to_string(k), "");
        starts += "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"_Ref" + std::to_string(k) + "\"/>";
        ends += "<w:bookmarkEnd w:id=\"" + id + "\"/>";
    }
    const std::string run = "<w:r><w:t xml:space=\"preserve\">new</w:t></w:r>";
    // Inner bookmarks survive a refresh, but their starts are gathered before the new run and
    // their ends behind it. Bookmarks that were empty ahead of the old text therefore enclose the
    // new value afterwards.
    const struct {
        std::string before;   // what stands before the start
        std::string inside;   // other bookmarks inside, before the old value
        std::string refilled; // the bookmark's content after the refresh
    } cases[] = {
        {"", "", run},
        {"", others, starts + run + ends},
        {"<w:bookmarkEnd w:id=\"1\"/>" + others, others, starts + run + ends},
        {others, others + others, starts + starts + run + ends + ends},
    };
    for (const auto& c : cases) {
        const std::string part = "<w:p>" + c.before + Bm("1", "A__1", c.inside + TextRun("old")) + "</w:p>";
        FillStats stats;
        const FieldIndex index = BuildFieldIndex(fields);
        const std::string out = RefreshBookmarks(part, fields, index, stats);
        EXPECT_EQ(out, "<w:p>" + c.before + Bm("1", "A__1", c.refilled) + "</w:p>") << c.inside;
        EXPECT_EQ(stats.updatedFields, std::set<std::string>{"A"});
        // Reads `part`, the text before the refresh, hence "old". The reader has to pass over the
        // foreign ends as well.
        EXPECT_EQ(BookmarkTextForField(part, "A"), "old");
    }
}

TEST(ResyncRefresh, Readers)
{
    const std::string part =
        "<w:p>" + Bm("1", "_GoBack", "") + Bm("2", "Project_Number__2", TextRun("P-&amp;1")) + "</w:p>";
    EXPECT_EQ(BookmarkNames(part), (std::vector<std::string>{"_GoBack", "Project_Number__2"}));
    // The field name is matched in its bookmark form, Project_Number, with the number suffix left
    // out, and the entity is decoded.
    EXPECT_EQ(BookmarkTextForField(part, "Project Number"), "P-&1");
    EXPECT_EQ(BookmarkTextForField(part, "Client"), "");
    // CR LF and a lone CR both become LF, the control character is dropped and the tab stays.
    EXPECT_EQ(NormalizeLineBreaks("a\r\nb\rc\x01\td"), "a\nb\nc\td");
}

} // namespace
} // namespace BRV
