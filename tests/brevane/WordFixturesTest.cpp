// Fill and refresh over the XML parts of real Word packages: the shared corpus
// (Word 2007 to 2016, LibreOffice, WPS, generators, templates), a python-docx
// document and a LibreOffice Writer document (data/docx/make_fixtures.sh).
#include "brevane/PackageParts.hpp"
#include "brevane/ResyncRefresh.hpp"

#include "platform/Files.hpp"
#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace BRV {
namespace {

namespace fs = std::filesystem;

// Each fixture is a package unpacked into a folder, so its parts are read as plain files.
const fs::path Docx = fs::path(TALVERO_TEST_DATA) / "docx";

// The result of the read is not looked at, so a caller that must tell a missing file from an empty
// one checks beforehand, as WordParts does.
std::string ReadText(const fs::path& path)
{
    std::string text;
    Platform::ReadFileBytes(path, text);
    return text;
}

// `name` is the path inside the package. Fills keep the order of the parts, so the same index
// means the same part before and after.
struct Part {
    std::string name;
    std::string text;
};

// The Word parts of a fixture package in fill order.
std::vector<Part> WordParts(const fs::path& folder)
{
    std::vector<std::string> names = ListWordParts(ReadText(folder / "[Content_Types].xml"));
    // Without a usable list of content types the main document is tried alone. Parts that are
    // listed but not on disk are skipped below.
    if (names.empty()) {
        names = {"word/document.xml"};
    }
    std::vector<Part> parts;
    for (const std::string& name : names) {
        if (fs::exists(folder / name)) {
            parts.push_back({name, ReadText(folder / name)});
        }
    }
    return parts;
}

std::vector<fs::path> Fixtures()
{
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(Docx)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    // directory_iterator gives no fixed order; sorting makes runs repeatable.
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Well formed for libxml2, with no network and no entity loading.
bool XmllintAccepts(const std::string& text)
{
    // The unnamed stream closes before xmllint starts, and the folder lasts until the function
    // returns. A machine without xmllint gives a nonzero exit code as well, so the calling test
    // fails rather than passing unchecked.
    TestSupport::TempDir dir;
    std::ofstream(dir.File("part.xml"), std::ios::binary) << text;
    return TestSupport::RunCommand("xmllint --noout --nonet '" + dir.File("part.xml") + "' 2>&1").exitCode == 0;
}

// A new bookmark uses one number both as its id and as the suffix of its name, so the start must
// lie above both kinds in every part. With ids up to 40 and a name ending in __45, the first
// number is 46; with neither, it is 1. The highest number must leave room in 32 bits for the
// result.
std::int32_t FirstNumber(const std::vector<Part>& parts)
{
    std::int64_t highest = 0;
    for (const Part& p : parts) {
        highest = std::max({highest, MaxWordElementId(p.text), MaxBookmarkSuffix(p.text)});
    }
    return static_cast<std::int32_t>(highest + 1);
}

// The values hold what is awkward in XML: markup characters, a CR LF, a two-byte character, a tab
// and a control character that XML 1.0 forbids. OneChangedValueRewritesOnlyItsBookmark reaches
// Site Area by its index, so the order matters.
const std::vector<FieldValue> Values = {{"Client Name", "ACME & Sons <Ltd>"},
                                        {"Project Number", "P-7\r\nsecond line"},
                                        {"Site Area", "1 200 m\xC2\xB2\tgross\x07"}};

// `stats` covers all parts together, not one part each.
struct Filled {
    std::vector<Part> parts;
    FillStats stats;
};

using PartFill = std::string (*)(const std::string&, const std::vector<FieldValue>&, std::int32_t&, FillStats&);

// Every part through one fill of a document: Generate's or Re-sync's, each
// part's ids noted first as the save notes them.
Filled FillParts(const std::vector<Part>& parts, const std::vector<FieldValue>& values, PartFill fill)
{
    Filled filled;
    // One counter runs through all parts, so a number used in the body isn't given out again in a
    // header.
    std::int32_t counter = FirstNumber(parts);
    // This needs a loop of its own: if ids were noted part by part while filling, an early part
    // could take an id that a later part already uses.
    for (const Part& p : parts) {
        NoteWordIds(p.text, filled.stats);
    }
    for (const Part& p : parts) {
        filled.parts.push_back({p.name, fill(p.text, values, counter, filled.stats)});
    }
    return filled;
}

// Runs the template fill, which puts values in place of {{...}} placeholders and wraps them in
// bookmarks.
Filled Generate(const std::vector<Part>& parts, const std::vector<FieldValue>& values)
{
    return FillParts(parts, values, &FillTemplatePart);
}

// Runs the document fill, which finds those bookmarks again and refreshes them. The counter and
// the noted ids are worked out anew from the parts given.
Filled Resync(const std::vector<Part>& parts, const std::vector<FieldValue>& values)
{
    return FillParts(parts, values, &FillDocumentPart);
}

TEST(WordFixtures, FillThenRefreshWithTheSameValuesChangesNothing)
{
    // A package without a matching placeholder passes the comparisons below with nothing done, so
    // the count proves that real fills took place.
    std::size_t filledPackages = 0;
    for (const fs::path& folder : Fixtures()) {
        SCOPED_TRACE(folder.filename().string());
        const std::vector<Part> parts = WordParts(folder);
        ASSERT_FALSE(parts.empty());
        const Filled filled = Generate(parts, Values);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // An untouched part is still its producer's own XML, so only rewritten ones are
            // checked, by the tool's own test and by libxml2.
            if (filled.parts[i].text != parts[i].text) {
                EXPECT_TRUE(IsWellFormedPart(filled.parts[i].text)) << parts[i].name;
                EXPECT_TRUE(XmllintAccepts(filled.parts[i].text)) << parts[i].name;
            }
        }
        filledPackages += filled.stats.updatedFields.empty() ? 0u : 1u;
        const Filled again = Resync(filled.parts, Values);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Values with line breaks, a tab or a control character must also read back as equal,
            // or the second pass would rewrite them each time.
            EXPECT_EQ(again.parts[i].text, filled.parts[i].text) << parts[i].name;
        }
        EXPECT_EQ(again.stats.changedParts, 0);
        EXPECT_TRUE(again.stats.updatedFields.empty());
        EXPECT_TRUE(again.stats.problems.empty());
        EXPECT_EQ(again.stats.bookmarkedFields, filled.stats.bookmarkedFields);
        // Each field that was bookmarked is found again and counts as unchanged.
        EXPECT_EQ(static_cast<std::size_t>(UnchangedCount(again.stats)), filled.stats.bookmarkedFields.size());
    }
    EXPECT_GE(filledPackages, 2u); // python-docx and LibreOffice at least
}

TEST(WordFixtures, TemplatesFromWriterAndPythonDocx)
{
    {
        const Filled lo = Generate(WordParts(Docx / "libreoffice-template"), Values);
        std::vector<std::string> names;
        for (const Part& p : lo.parts) {
            names.push_back(p.name);
        }
        // The main document comes first and the footnotes last; the indexes 0 and 3 below depend
        // on it.
        EXPECT_EQ(names, (std::vector<std::string>{"word/document.xml", "word/header1.xml", "word/footer1.xml",
                                                   "word/footnotes.xml"}));
        EXPECT_EQ(lo.stats.changedParts, 4);
        EXPECT_EQ(lo.stats.updatedFields.size(), 3u);
        // A placeholder without a field is reported and its text stays in the document, as the
        // search for it below confirms.
        EXPECT_EQ(lo.stats.missingFields, std::vector<std::string>{"Unknown Thing"});
        EXPECT_TRUE(lo.stats.splitFields.empty());
        // The placeholder split by bold and italic is joined into the bold run.
        EXPECT_NE(lo.parts[0].text.find("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">ACME &amp; Sons "
                                        "&lt;Ltd&gt;</w:t></w:r><w:bookmarkEnd"),
                  std::string::npos);
        // Text box (both its drawing and its fallback), footnote and hyperlink are filled.
        const std::string& body = lo.parts[0].text;
        EXPECT_EQ(body.find("{{Client"), std::string::npos);
        EXPECT_EQ(body.find("{{Site"), std::string::npos);
        EXPECT_NE(body.find("{{Unknown Thing}}"), std::string::npos);
        std::size_t clientBookmarks = 0;
        // Each bookmark name ends in its own number, so the search goes by the common beginning.
        for (std::size_t at = body.find("w:name=\"Client_Name__"); at != std::string::npos;
             at = body.find("w:name=\"Client_Name__", at + 1)) {
            ++clientBookmarks;
        }
        EXPECT_EQ(clientBookmarks, 3u); // the letter and both forms of the text box
        EXPECT_NE(lo.parts[3].text.find("Client_Name__"), std::string::npos);
    }
    const Filled py = Generate(WordParts(Docx / "python-docx-template"), Values);
    EXPECT_EQ(py.stats.missingFields, std::vector<std::string>{"Missing Field"});
    EXPECT_EQ(py.stats.updatedFields.size(), 3u);
    // Id and name suffix carry the same number, the first one above those the template already
    // held.
    EXPECT_NE(py.parts[0].text.find("<w:bookmarkStart w:id=\"46\" w:name=\"Client_Name__46\"/>"), std::string::npos);
}

TEST(WordFixtures, OneChangedValueRewritesOnlyItsBookmark)
{
    const std::vector<Part> parts = WordParts(Docx / "python-docx-template");
    const Filled filled = Generate(parts, Values);
    std::vector<FieldValue> changed = Values;
    changed[2].value = "980 m\xC2\xB2";
    const Filled refreshed = Resync(filled.parts, changed);
    EXPECT_EQ(refreshed.stats.updatedFields, std::set<std::string>{"Site Area"});
    // Client Name and Project Number keep their values.
    EXPECT_EQ(UnchangedCount(refreshed.stats), 2);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& before = filled.parts[i].text;
        const std::string& after = refreshed.parts[i].text;
        if (before == after) {
            continue;
        }
        EXPECT_TRUE(XmllintAccepts(after));
        // The bytes that differ lie inside one Site Area bookmark.
        std::size_t prefix = 0;
        // Needs the two texts to differ somewhere, which the `continue` above makes sure of.
        while (before[prefix] == after[prefix]) {
            ++prefix;
        }
        std::size_t suffix = 0;
        while (before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
            ++suffix;
        }
        // Looks backwards from the first differing byte for the nearest bookmark start, which must
        // be the one that encloses the change.
        const std::size_t start = before.rfind("<w:bookmarkStart", prefix);
        ASSERT_NE(start, std::string::npos);
        // Eighty characters are enough to take in the start tag with its name.
        EXPECT_NE(before.substr(start, 80).find("Site_Area__"), std::string::npos);
        const std::size_t end = before.find("<w:bookmarkEnd", start);
        // The left side is where the changed stretch ends in the old text: with 100 bytes and 30
        // equal ones at the back, that is 70. It may touch the bookmark's end tag but not pass it.
        EXPECT_LE(before.size() - suffix, end);
    }
}

TEST(WordFixtures, BookmarkProblemKindsFromRealFiles)
{
    // `kinds` lists the expected problems in the order they are reported, with a name shared by
    // several fields first.
    struct Case {
        const char* fixture;
        std::vector<FieldValue> fields;
        std::vector<BookmarkProblemKind> kinds;
    };
    using Kind = BookmarkProblemKind;
    const std::vector<Case> cases = {
        // LibreOffice Writer: a bookmark over two paragraphs, one holding a link,
        // two that overlap, and a name two fields share.
        {"libreoffice-template",
         {{"Owner Name", "o"},
          {"Owner-Name", "o"},
          {"Plot", "p"},
          {"Owner", "w"},
          {"Builder", "b"},
          {"Architect", "a"}},
         {Kind::SeveralFields, Kind::SeveralParagraphs, Kind::Overlap, Kind::Overlap, Kind::MoreThanText}},
        // python-docx: a bookmark across two table cells.
        {"python-docx-template", {{"Phase", "1"}}, {Kind::SeveralCells}},
        // Word 2010: its _GoBack bookmark lies empty right under the body.
        {"poi_FieldCodes", {{"_GoBack", "x"}}, {Kind::EmptyBetweenParagraphs}},
        // Word 2007: bookmarks over whole paragraphs; form fields inside bookmarks.
        {"poi_bookmarks", {{"poi", "x"}}, {Kind::SeveralParagraphs}},
        {"poi_checkboxes_formfields", {{"Check1", "x"}}, {Kind::MoreThanText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<Part> parts = WordParts(Docx / c.fixture);
        // No Generate comes before this, so the bookmarks met are the ones the producers wrote.
        const Filled refreshed = Resync(parts, c.fields);
        std::vector<BookmarkProblemKind> kinds;
        for (const BookmarkProblem& p : refreshed.stats.problems) {
            kinds.push_back(p.kind);
        }
        EXPECT_EQ(kinds, c.kinds);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // A problem is only reported: no part may change, not even around the bookmark
            // concerned.
            EXPECT_EQ(refreshed.parts[i].text, parts[i].text) << parts[i].name;
        }
    }
    // With only these two fields given, the other bookmarks of the file raise no problems.
    const Filled lo = Resync(WordParts(Docx / "libreoffice-template"), {{"Owner Name", "o"}, {"Owner-Name", "o"}});
    ASSERT_EQ(lo.stats.problems.size(), 1u);
    EXPECT_EQ(BookmarkProblemText(lo.stats.problems[0]),
              "Owner Name / Owner-Name: the bookmark Owner_Name__40 fits more than one of these Excel fields");
}

TEST(WordFixtures, CustomPropertiesOfOtherProducersSurvive)
{
    // The control character in the first value can't be stored in XML; it is dropped on writing,
    // so "North" is read back.
    const std::vector<std::pair<std::string, std::string>> ours = {{"BRV Project Column", "North\x01"},
                                                                   {"BRV Project Number", "P-7"},
                                                                   {"BRV Template", "Letter.dotx"},
                                                                   {"BRV Version", "1.2.0.0"}};
    for (const fs::path& folder : Fixtures()) {
        SCOPED_TRACE(folder.filename().string());
        const std::string before = ReadText(folder / "docProps" / "custom.xml");
        const auto theirs = ParseCustomPropertiesXml(before);
        const std::string after = WriteCustomProperties(before, ours);
        EXPECT_TRUE(XmllintAccepts(after));
        // Not const because operator[] is used: a lost property reads as an empty value and shows
        // up as a failed comparison.
        auto read = ParseCustomPropertiesXml(after);
        EXPECT_EQ(read["BRV Project Column"], "North");
        EXPECT_EQ(read["BRV Version"], "1.2.0.0");
        for (const auto& [name, value] : theirs) {
            // Names with this prefix belong to the tool and may be replaced, so only the others
            // must keep their values.
            if (name.rfind("BRV ", 0) != 0) {
                EXPECT_EQ(read[name], value) << name;
            }
        }
        // A second write with the same values reads back the same, so writing again is harmless.
        EXPECT_EQ(ParseCustomPropertiesXml(WriteCustomProperties(after, ours)), read);
    }
    const auto lo = ParseCustomPropertiesXml(ReadText(Docx / "libreoffice-template" / "docProps" / "custom.xml"));
    EXPECT_EQ(lo.at("Checked by"), "Ana");
}

// The bookmarks Generate adds take ids no part of the document used before
// and no other new bookmark takes.
TEST(WordFixtures, NewBookmarkIdsAreUniqueAcrossTheDocument)
{
    // Gathers w:id from bookmarks, tracked insertions and deletions, and comment range starts, so
    // a clash between a new bookmark and one of these shows up too.
    const auto ids = [](const std::string& text) {
        std::vector<std::string> found;
        const XmlTagScanner scan(text, false);
        for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
            if (IsTagNamed(scan, i, "w:bookmarkStart") || IsTagNamed(scan, i, "w:bookmarkEnd") ||
                IsTagNamed(scan, i, "w:ins") || IsTagNamed(scan, i, "w:del") ||
                IsTagNamed(scan, i, "w:commentRangeStart")) {
                found.push_back(scan.TagAttribute(i, "w:id"));
            }
        }
        return found;
    };
    for (const fs::path& folder : Fixtures()) {
        SCOPED_TRACE(folder.filename().string());
        const std::vector<Part> parts = WordParts(folder);
        // A multiset, because an id occurs twice in an ordinary bookmark and how often it occurs
        // is what is compared.
        std::multiset<std::string> before;
        for (const Part& p : parts) {
            for (std::string& id : ids(p.text)) {
                before.insert(std::move(id));
            }
        }
        const Filled filled = Generate(parts, Values);
        std::multiset<std::string> after;
        for (const Part& p : filled.parts) {
            for (std::string& id : ids(p.text)) {
                after.insert(std::move(id));
            }
        }
        // Each new bookmark adds its id twice (start and end), and only there.
        for (const std::string& id : after) {
            // An id whose count is the same before and after was there already. A differing count
            // must belong to a new bookmark, going from 0 to 2; an old id used again would go from
            // 2 to 4 and fail.
            if (before.count(id) != after.count(id)) {
                EXPECT_EQ(before.count(id), 0u) << id;
                EXPECT_EQ(after.count(id), 2u) << id;
            }
        }
    }
}

} // namespace
} // namespace BRV
