// The Brevane page's texts as pure functions of their facts (times, counts,
// documents runs, bar summaries) and its painting: the colour sets, the
// status card's mark and third line, the message box's lines and the section
// bar's summary.
#include "brevane/PageTexts.hpp"
#include "brevane/PageDrawing.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "tests/shell/DrawRecorder.hpp"
#include "tests/support/FixedWallClock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace BRV {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::StartsWith;

// A middle dot in UTF-8 with a space on each side, the joint between two facts on one line. The
// closing space also ends the hex escape, which would otherwise take in a following hex digit.
constexpr const char* kDot = " \xC2\xB7 ";

// Builds an absolute time from calendar fields. tm counts years from 1900 and months from 0, so
// January 2027 becomes tm_year 127 and tm_mon 0. timegm reads the fields as UTC whatever TZ says,
// so clock_ gets the right time although it is built before SetUp runs.
std::time_t Utc(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

class PageTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts hold clock times. With local time set to UTC, the hour given to Utc
        // is the hour that appears in the text, on whatever machine the tests run. tzset makes the
        // C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    // Ten in the morning on New Year's Day: a run at 09:05 the same day reads as today, and one on
    // 31 December as yesterday although the year differs.
    TestSupport::FixedWallClock clock_{Utc(2027, 1, 1, 10, 0)};
    BRVToolState state_;
    ProjectIdentity identity_;
    WorkbookGlance glance_;
    // Gathers the fixture's current members into one argument for the text functions, so tests
    // change a member and then call this again. By default no column is chosen (-1) and the
    // project has no stored entry.
    PageFacts Facts(std::int32_t chosen = -1, const BRVProjectEntry* entry = nullptr) const
    {
        return PageFacts{state_, identity_, glance_, chosen, entry};
    }
};

TEST_F(PageTextsTest, TimesAreToldRelativeToToday)
{
    struct Case {
        std::time_t now;
        std::time_t then;
        const char* text;
    };
    // The rows sit on the borders between the forms: yesterday across a year end and across the
    // end of February, then a date with the time within the same year, and a date with the year
    // instead of the time in another year. Zero and negative times count as no time and give an
    // empty text.
    const Case cases[] = {
        {Utc(2027, 1, 1, 10, 0), Utc(2027, 1, 1, 8, 7), "today 08:07"},
        {Utc(2027, 1, 1, 10, 0), Utc(2026, 12, 31, 23, 59), "yesterday 23:59"},
        {Utc(2027, 3, 1, 10, 0), Utc(2027, 2, 28, 9, 30), "yesterday 09:30"},
        {Utc(2027, 6, 1, 10, 0), Utc(2027, 3, 5, 8, 7), "5 Mar 08:07"},
        {Utc(2027, 6, 1, 10, 0), Utc(2024, 3, 5, 8, 7), "5 Mar 2024"},
        {Utc(2027, 6, 1, 10, 0), 0, ""},
        {Utc(2027, 6, 1, 10, 0), -5, ""},
    };
    for (const Case& c : cases) {
        // RelativeTimeText takes only the past time and gets the present from the clock, so the
        // clock must be moved before each call.
        clock_.Set(c.now);
        EXPECT_EQ(RelativeTimeText(c.then), c.text) << c.then;
    }
    EXPECT_EQ(CountText(1, "error", "errors"), "1 error");
    EXPECT_EQ(CountText(0, "error", "errors"), "0 errors");
    // A trailing separator does not yield an empty name, and both backslash and slash divide a
    // path.
    EXPECT_EQ(LastPathComponent("C:\\Jobs\\Docs\\"), "Docs");
    EXPECT_EQ(LastPathComponent("/jobs/book.xlsx"), "book.xlsx");
}

TEST_F(PageTextsTest, TheCardNamesTheProjectTheColumnAndTheLastSync)
{
    glance_.status = GlanceStatus::Read;
    glance_.columns = {"A", "B", "C"};
    identity_.number = "P-1";
    identity_.key = "number:P-1";
    // no column matches: the number is not in the workbook
    EXPECT_EQ(StatusCardTexts(Facts()).line2, std::string("No. P-1") + kDot + "not in the workbook");
    // Without a readable workbook the card cannot say that the number is missing from it, so it
    // falls back to the plain project number.
    glance_.status = GlanceStatus::Unusable;
    EXPECT_EQ(StatusCardTexts(Facts()).line2, "Project No. P-1");
    glance_.status = GlanceStatus::Read;
    // Matches are zero-based positions in columns, so 1 means column B, the same column the
    // entry's sync is stored for.
    glance_.matches = {1};

    BRVProjectEntry entry;
    entry.sync.present = true;
    entry.sync.time = Utc(2027, 1, 1, 9, 5);
    entry.sync.column = "B";
    entry.sync.counts.updated = 12;
    entry.sync.counts.unchanged = 30;
    StatusCardContent card = StatusCardTexts(Facts(1, &entry));
    // The 30 unchanged rows are not mentioned; only the updated count follows the time.
    EXPECT_EQ(card.line3, std::string("Synced today 09:05") + kDot + "12 updated");
    EXPECT_EQ(card.tone, CardTone::Ok);
    // The counts add up from here on while the line tells only the gravest: 3 to check hides the
    // 12 updated, then 2 errors hide both.
    entry.sync.counts.toCheck = 3;
    EXPECT_EQ(StatusCardTexts(Facts(1, &entry)).line3, std::string("Synced today 09:05") + kDot + "3 to check");
    entry.sync.counts.errors = 2;
    card = StatusCardTexts(Facts(1, &entry));
    EXPECT_EQ(card.line3, std::string("Synced today 09:05") + kDot + "2 errors");
    EXPECT_EQ(card.tone, CardTone::Warning);
    // a sync stored for column B says nothing of column C
    glance_.matches = {1, 2};
    EXPECT_EQ(StatusCardTexts(Facts(2, &entry)).line3, "Not synced yet");
    // the project wins over the workbook
    state_.projectOpen = false;
    glance_.status = GlanceStatus::NoPath;
    EXPECT_EQ(StatusCardTexts(Facts()).line1, "No project open");
    std::string text;
    // The function returns the kind of message and writes its wording into the second argument.
    EXPECT_EQ(MessageLineText(Facts(), text), MessageType::Information);
    EXPECT_EQ(text, "Open a project to sync its Project Info.");
}

TEST_F(PageTextsTest, TheDocumentationCardTellsTheLastRun)
{
    identity_.key = "number:P-1";
    EXPECT_TRUE(DocumentationCardTexts(Facts()).placeholder);
    BRVProjectEntry entry;
    // The five counts are, in order, written, up to date, skipped, failed and to check, as the
    // expected texts below show.
    SetDocumentRun(entry, DocumentRun{true, Utc(2027, 1, 1, 9, 0), "/out/Docs", false, {1, 0, 2, 0, 0}, ""});
    DocumentationCardContent card = DocumentationCardTexts(Facts(-1, &entry));
    EXPECT_EQ(card.line1, std::string("1 document") + kDot + "2 skipped");
    EXPECT_EQ(card.line2, std::string("Docs") + kDot + "today 09:00");
    EXPECT_FALSE(card.warning);
    // The flag after the folder is now true, and the first count is told as "updated" instead of
    // as documents. A failure takes the folder's place on the second line and turns the warning
    // on.
    SetDocumentRun(entry, DocumentRun{true, Utc(2026, 12, 31, 9, 30), "/out/Docs", true, {3, 4, 0, 1, 0}, ""});
    card = DocumentationCardTexts(Facts(-1, &entry));
    EXPECT_EQ(card.line1, std::string("3 updated") + kDot + "4 up to date");
    EXPECT_EQ(card.line2, std::string("1 failed") + kDot + "yesterday 09:30");
    EXPECT_TRUE(card.warning);
    SetDocumentRun(entry, DocumentRun{true, Utc(2026, 12, 31, 9, 30), "/out", false, {5, 0, 0, 0, 2}, ""});
    EXPECT_EQ(DocumentationCardTexts(Facts(-1, &entry)).line2, std::string("2 to check") + kDot + "yesterday 09:30");
    // The closed Documentation bar repeats the run; the open one says nothing.
    EXPECT_EQ(SectionSummary(Facts(-1, &entry), 1, false), "5 documents");
    EXPECT_EQ(SectionSummary(Facts(-1, &entry), 1, true), "");
    // A project without a key shows this session's run.
    state_.lastDocuments = DocumentRun{true, Utc(2027, 1, 1, 9, 0), "/x", false, {2, 0, 0, 0, 0}, ""};
    // No entry is passed here, so the run comes from state_.lastDocuments, although the key set at
    // the start is still in place.
    EXPECT_EQ(DocumentationCardTexts(Facts()).line1, "2 documents");
    // The Project Info bar: the reservation when open, the column when closed.
    identity_.reservation = ReservationState::NotReserved;
    EXPECT_EQ(SectionSummary(Facts(), 0, true), "Not reserved");
    glance_.status = GlanceStatus::Read;
    glance_.columns = {"A"};
    EXPECT_EQ(SectionSummary(Facts(), 0, false), "No column");
    // Position 0 is chosen, so the bar shows that column's name; without a choice the same facts
    // gave "No column".
    EXPECT_EQ(SectionSummary(Facts(0), 0, false), "A");
}

// The drawing goes through the host's fonts: the stand-in's dialog library.
class PageDrawingTest : public ::testing::Test {
protected:
    static std::vector<std::string> Texts(const TestSupport::DrawRecorder& recorder)
    {
        return recorder.Starting("text '");
    }
};

TEST_F(PageDrawingTest, TheDarkSetChangesEveryColourButTheCards)
{
    const BrvColors light = MakeBrvColors(false);
    const BrvColors dark = MakeBrvColors(true);
    EXPECT_EQ(light.cardFill, dark.cardFill);
    // Pointers to members let one loop compare the same field in both sets. The list is kept by
    // hand, so a colour added to BrvColors is checked only once it is entered here.
    const UiKit::Rgba BrvColors::*members[] = {
        &BrvColors::barFill,          &BrvColors::barHoverFill,    &BrvColors::barText,
        &BrvColors::barSummaryText,   &BrvColors::placeholderFill, &BrvColors::placeholderBorder,
        &BrvColors::placeholderTitle, &BrvColors::placeholderText, &BrvColors::infoFill,
        &BrvColors::warningFill,      &BrvColors::errorFill,       &BrvColors::bodyText,
        &BrvColors::secondaryText,    &BrvColors::infoIconColour,  &BrvColors::successColour,
        &BrvColors::warningColour,    &BrvColors::errorColour};
    for (const auto member : members)
        EXPECT_NE(light.*member, dark.*member);
    // Two exact values pin which set is which; the loop above would also pass with light and dark
    // exchanged.
    EXPECT_EQ(light.warningFill, UiKit::Rgba(252, 235, 215));
    EXPECT_EQ(dark.errorColour, UiKit::Rgba(255, 107, 87));
}

TEST_F(PageDrawingTest, TheCardsMarkMovesItsThirdLine)
{
    const BrvColors colours = MakeBrvColors(false);
    for (const CardTone tone : {CardTone::None, CardTone::Ok, CardTone::Warning}) {
        SCOPED_TRACE(static_cast<int>(tone));
        // A new recorder for each tone keeps one card's strokes from satisfying the checks of the
        // next.
        TestSupport::DrawRecorder recorder;
        NewDisplay::NativeContext context(recorder);
        DrawStatusCard(context, 260, 64, colours, {false, "North Hall", "Project No. P-1", "Not synced yet", tone});
        const std::vector<std::string> texts = Texts(recorder);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_THAT(texts[0], StartsWith("text 'North Hall' 64,23 14"));
        EXPECT_THAT(texts[1], StartsWith("text 'Project No. P-1' 64,39 12"));
        // The mark stands at the left edge of the third line and pushes its text 14 units right,
        // from 64 to 78. The two lines above keep their place.
        EXPECT_THAT(texts[2], StartsWith(std::string("text 'Not synced yet' ") +
                                         (tone == CardTone::None ? "64" : "78") + ",53 11"));
        // the tick starts at (65, 49.75), the triangle at (69, 45)
        const std::vector<std::string> moves = recorder.Starting("move ");
        if (tone == CardTone::Ok) {
            EXPECT_THAT(moves, Contains("move 65,49.75"));
        }
        if (tone == CardTone::Warning) {
            EXPECT_THAT(moves, Contains("move 69,45"));
        }
    }
    // A placeholder never shows a mark, and draws its dashed border then solid lines.
    TestSupport::DrawRecorder recorder;
    NewDisplay::NativeContext context(recorder);
    // The tone is Ok on purpose: the missing tick then shows that being a placeholder outranks the
    // tone.
    DrawStatusCard(context, 260, 64, colours, {true, "No workbook linked", "a", "b", CardTone::Ok});
    EXPECT_THAT(recorder.calls, Contains("dash 3 2"));
    EXPECT_THAT(recorder.calls, Not(Contains("move 65,49.75")));
}

TEST_F(PageDrawingTest, MessagesWrapIntoTwoLinesAndBarsDropTheSummaryWithoutRoom)
{
    const BrvColors colours = MakeBrvColors(true);
    {
        TestSupport::DrawRecorder recorder;
        NewDisplay::NativeContext context(recorder);
        DrawMessageBox(context, 260, 30, colours, MessageType::Warning, "Short.", false);
        ASSERT_EQ(Texts(recorder).size(), 1u);
        EXPECT_THAT(Texts(recorder)[0], StartsWith("text 'Short.' 32,"));
        EXPECT_THAT(recorder.calls, Contains("colour " + TestSupport::DrawRecorder::Hex(colours.warningColour)));
    }
    {
        TestSupport::DrawRecorder recorder;
        NewDisplay::NativeContext context(recorder);
        // Four words of 40 letters and three spaces make 163 characters, more than two lines of
        // this box hold, so the second line has to end in an ellipsis.
        const std::string longText(40, 'x');
        DrawMessageBox(context, 260, 30, colours, MessageType::Error,
                       longText + " " + longText + " " + longText + " " + longText, false);
        const std::vector<std::string> texts = Texts(recorder);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_THAT(texts[0], StartsWith("text '"));
        EXPECT_NE(texts[1].find("\xE2\x80\xA6"), std::string::npos); // the rest shortened
        EXPECT_THAT(texts[0], ::testing::HasSubstr(" 32,13 "));
        EXPECT_THAT(texts[1], ::testing::HasSubstr(" 32,25 "));
    }
    {
        TestSupport::DrawRecorder recorder;
        NewDisplay::NativeContext context(recorder);
        DrawSectionBar(context, 260, 24, colours, "Project Info", "North", false, true);
        // ElementsAre also checks the order: the summary is drawn before the title.
        EXPECT_THAT(Texts(recorder), ElementsAre(StartsWith("text 'North' "), StartsWith("text 'Project Info' 24,")));
        EXPECT_THAT(recorder.calls, Contains("move 11.5,9"));
    }
    {
        TestSupport::DrawRecorder recorder;
        NewDisplay::NativeContext context(recorder);
        DrawSectionBar(context, 140, 24, colours, "Project Info", "North", true, false);
        // The same summary finds no room at width 140. A single matcher demands exactly one text,
        // so this proves the summary is left out whole, not shortened, while the title keeps its
        // place at 24.
        EXPECT_THAT(Texts(recorder), ElementsAre(StartsWith("text 'Project Info' 24,")));
        EXPECT_THAT(recorder.calls, Contains("move 10,10.5"));
    }
}

} // namespace
} // namespace BRV
