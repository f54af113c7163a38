/*
 * Checks the text that a batch run leaves for the user: the lines for each document, the summary
 * of outcomes, the backup paths, and the report file with its name and bytes. Most tests fill
 * DocumentResult records by hand, collect them in a BatchResults and compare the finished strings.
 * The date and file tests depend on the clock and the time zone, so both must be fixed before a
 * text is asked for. Files are written to a scratch folder.
 */
#include "brevane/BatchReport.hpp"

#include "core/Text.hpp"
#include "platform/Files.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

TEST(BatchReport, ResultLines)
{
    using O = DocumentOutcome;
    BatchResults results;
    // The records are filled by position. After the outcome come name, path, reason, backup path,
    // the filled and unchanged counts, then the names that are missing, split, not updated or
    // unfillable, and last the number of unread parts. A new member in the middle would shift the
    // values after it.
    DocumentResult created{O::Created,
                           "North - Letter.docx",
                           "C:\\Docs\\North - Letter.docx",
                           "",
                           "",
                           12,
                           0,
                           {"Client", "Site Area"},
                           {},
                           {},
                           {},
                           0};
    DocumentResult replaced{O::Replaced,
                            "North - Offer.docx",
                            "C:\\Docs\\North - Offer.docx",
                            "",
                            "C:\\Docs\\BRV Backups\\2025-03-07\\North - Offer.docx",
                            1,
                            0,
                            {},
                            {"X"},
                            {"A: p"},
                            {},
                            0};
    DocumentResult updated{
        O::Updated, "n.docx", "C:\\Docs\\n.docx", "", "C:\\Docs\\BRV Backups\\2025-03-07\\n.docx", 3, 9, {}, {}, {},
        {},         0};
    DocumentResult skipped{O::Skipped, "s.docx", "", "already exists", "", 0, 0, {}, {}, {}, {}, 0};
    // With no reason given, the line has to end after the name, without a separator dot.
    DocumentResult bare{O::Failed, "f.docx", "", "", "", 0, 0, {}, {}, {}, {}, 0};
    DocumentResult elsewhere{O::Replaced, "e.docx", "C:\\Docs\\e.docx", "", "D:\\Keep\\e.docx", 0, 0, {}, {}, {},
                             {},          0};
    results.results = {created, replaced, updated, skipped, bare, elsewhere};
    // The outcome word is padded to 13 columns, and detail lines start with 13 spaces to stand
    // under the name. The bytes C2 B7 are the middle dot in UTF-8.
    const std::vector<std::string> expected = {
        "Created      North - Letter.docx \xC2\xB7 12 fields",
        std::string(13, ' ') + "no field in the workbook: {{Client}}, {{Site Area}}",
        "Replaced     North - Offer.docx \xC2\xB7 1 field \xC2\xB7 old file kept as BRV Backups/2025-03-07/North - "
        "Offer.docx",
        std::string(13, ' ') + "split by formatting, retype each in one go: {{X}}",
        std::string(13, ' ') + "not updated: A: p",
        "Updated      n.docx \xC2\xB7 3 updated, 9 unchanged \xC2\xB7 backup BRV Backups/2025-03-07/n.docx",
        "Skipped      s.docx \xC2\xB7 already exists",
        "Failed       f.docx",
        "Replaced     e.docx \xC2\xB7 0 fields \xC2\xB7 old file kept as D:/Keep/e.docx",
    };
    EXPECT_EQ(DescribeDocumentResult(results), expected);
    // Two of the six documents, the first and the second, have detail lines below their own.
    EXPECT_EQ(CountResultsToCheck(results), 2);
    EXPECT_EQ(CountText(1, "field", "fields"), "1 field");
}

// The backup is named relative to the document's folder, folder names compared
// without regard to case; only a backup on another drive or share keeps its
// full path.
TEST(BatchReport, BackupPathRelativeToTheDocument)
{
    struct Case {
        const char* document;
        const char* backup;
        const char* shown;
    };
    // The path goes up one step for each folder not shared: from C:\Docs\A\Deep to C:\Keep that is
    // Deep, A and Docs, so three. "Docsy" shows that whole folder names are compared, as "C:\Docs"
    // is also the start of its text. On a network path the server and share together act as the
    // root.
    const Case cases[] = {
        {"C:\\Docs\\North.docx", "C:\\Docs\\BRV Backups\\2025-03-07\\North.docx", "BRV Backups/2025-03-07/North.docx"},
        {"C:\\Docs\\A\\x.docx", "C:\\Docs\\B\\x.docx", "../B/x.docx"},
        {"C:\\Docs\\A\\Deep\\x.docx", "C:\\Keep\\x.docx", "../../../Keep/x.docx"},
        {"c:\\docs\\x.docx", "C:\\Docs\\BRV Backups\\d\\x.docx", "BRV Backups/d/x.docx"},
        {"C:\\Docs\\x.docx", "C:\\Docsy\\x.docx", "../Docsy/x.docx"},
        {"C:\\Docs\\x.docx", "D:\\Keep\\x.docx", "D:/Keep/x.docx"},
        {"\\\\srv\\share\\a\\x.docx", "\\\\SRV\\Share\\b\\x.docx", "../b/x.docx"},
        {"\\\\srv\\share\\a\\x.docx", "\\\\srv\\other\\a\\x.docx", "//srv/other/a/x.docx"},
        {"/home/u/docs/x.docx", "/home/u/BRV/x.docx", "../BRV/x.docx"},
        {"", "C:\\Keep\\x.docx", "C:/Keep/x.docx"},
    };
    for (const Case& c : cases) {
        DocumentResult r;
        r.path = c.document;
        r.backupPath = c.backup;
        EXPECT_EQ(BackupPathForReport(r), c.shown) << c.document << " " << c.backup;
    }
}

// A placeholder of a known field that stands where no value can go (in a
// CDATA section, say) is named on a line of its own, not as a missing field;
// parts the fill could not read are counted on another.
TEST(BatchReport, PlaceholdersThatCantBeFilledAndPartsNotRead)
{
    BatchResults results;
    DocumentResult r;
    r.outcome = DocumentOutcome::Created;
    r.name = "n.docx";
    r.unfillableFields = {"Client Name"};
    DocumentResult unread = r;
    unread.unfillableFields.clear();
    unread.unreadableParts = 2;
    results.results = {r, unread};
    // The parentheses around the vector are needed, because the macro would otherwise split its
    // arguments at the commas between the braces.
    EXPECT_EQ(
        DescribeDocumentResult(results),
        (std::vector<std::string>{
            "Created      n.docx \xC2\xB7 0 fields",
            std::string(13, ' ') + "can't be filled where it stands, retype each as plain text: {{Client Name}}",
            "Created      n.docx \xC2\xB7 0 fields",
            std::string(13, ' ') + "not read, left as it was: 2 parts naming Word's namespace in more than one way"}));
    EXPECT_EQ(CountResultsToCheck(results), 2);
}

TEST(BatchReport, Summary)
{
    BatchResults results;
    EXPECT_EQ(SummarizeOutcomes(results), "No documents");
    using O = DocumentOutcome;
    // The outcomes are mixed on purpose: the summary gathers them by kind, and kinds with no
    // document are left out.
    for (const DocumentOutcome o : {O::Created, O::Failed, O::NotRun, O::Created, O::NotRun, O::NotRun}) {
        results.results.push_back({o, "", "", "", "", 0, 0, {}, {}, {}, {}, 0});
    }
    EXPECT_EQ(SummarizeOutcomes(results), "2 created, 1 failed, 3 not run (stopped)");
    EXPECT_EQ(CountResultsWithOutcome(results, DocumentOutcome::NotRun), 3);
}

constexpr std::time_t kMarch7 = 1741387500; // 2025-03-07 22:45 UTC

// The date and time texts are the local ones of the clock's moment.
TEST(BatchReport, DateAndTimeTexts)
{
    const TestSupport::FixedWallClock clock(kMarch7);
    struct Case {
        const char* tz;
        const char* stamp;
        const char* today;
    };
    const Case cases[] = {
        {"UTC0", "2025-03-07 22:45", "2025-03-07"},
        {"Europe/Bucharest", "2025-03-08 00:45", "2025-03-08"}, // already the next day
        {"America/New_York", "2025-03-07 17:45", "2025-03-07"},
    };
    for (const Case& c : cases) {
        // The zone holds for one pass of the loop and must be set before the texts are made.
        const TestSupport::ScopedEnv zone("TZ", c.tz);
        EXPECT_EQ(NowTimestampText(), c.stamp) << c.tz;
        EXPECT_EQ(TodayDateText(), c.today) << c.tz;
    }
    const TestSupport::ScopedEnv zone("TZ", "UTC0");
    EXPECT_EQ(LocalTimeText("%H.%M.%S"), "22.45.00");
}

TEST(BatchReport, ReportFileNamesAndContent)
{
    const TestSupport::ScopedEnv zone("TZ", "Europe/Bucharest");
    TestSupport::FixedWallClock clock(kMarch7);
    TestSupport::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    // The moment is still March 7 in UTC, but the name takes the local date. The time has a dot
    // because Windows file names can't contain a colon.
    const std::string stamp = "2025-03-08 00.45";
    const std::string first = WriteBatchReport(folder, "Re-sync", {});
    // kMarch7 falls on a full minute, so 59 seconds later gives the same stamp and the second
    // report needs " (2)" to keep the first. At 60 seconds the stamp changes.
    clock.Set(kMarch7 + 59); // the same minute
    const std::string second = WriteBatchReport(folder, "Re-sync", {"a", "\xC3\xA9"});
    EXPECT_EQ(first, (scratch.Path() / ("BRV Re-sync Report " + stamp + ".txt")).string());
    EXPECT_EQ(second, (scratch.Path() / ("BRV Re-sync Report " + stamp + " (2).txt")).string());
    std::string bytes;
    ASSERT_FALSE(Platform::ReadFileBytes(Core::Utf8ToPath(first), bytes));
    // A report without lines still holds the UTF-8 byte order mark.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF");
    ASSERT_FALSE(Platform::ReadFileBytes(Core::Utf8ToPath(second), bytes));
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // would become part of it. Each line, the last included, ends in CR LF.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF"
                     "a\r\n\xC3\xA9\r\n");
    // A folder that does not exist gives an empty path as the sign of failure.
    EXPECT_EQ(WriteBatchReport((scratch.Path() / "missing").string(), "Generate", {"x"}), "");
    clock.Set(kMarch7 + 60);
    EXPECT_EQ(WriteBatchReport(folder, "Re-sync", {}),
              (scratch.Path() / "BRV Re-sync Report 2025-03-08 00.46.txt").string())
        << "the next minute names a report of its own";
}

} // namespace
} // namespace BRV
