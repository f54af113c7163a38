/*
 * Turns the facts about the open project, its workbook and its last runs into the wording, tone
 * and message type the page shows. Each function works down a ladder of conditions and the first
 * that holds decides, so the order of the tests is the order of importance: no project, then
 * trouble with the workbook, then the rest. The card and the message line draw on different
 * records, the first on the sync kept in the project's entry, the second on the last sync in the
 * tool's state. SetDocumentRun alone changes anything; it marks the run that ProjectDocumentRun
 * later looks for.
 */
#include "brevane/PageTexts.hpp"

#include "platform/Clock.hpp"
#include "platform/LocalTime.hpp"

#include <algorithm>
#include <cstdio>

namespace BRV {
namespace {

// The space after \xB7 also ends the hex escape. A digit or a letter from a to f in its place
// would be read as part of it.
constexpr const char* kDot = " \xC2\xB7 "; // " · "

// The last sync must belong to the project now open, so its counts aren't shown for another one. A
// project without a key is ruled out first, as it could otherwise match an equally empty
// lastSyncKey.
bool SyncedInThisRun(const PageFacts& facts)
{
    const BRVToolState& s = facts.state;
    const std::string& key = facts.identity.key;
    return s.lastSync.done && !key.empty() && s.lastSyncKey == key && s.syncedKeys.count(key) != 0;
}

bool IsMatching(const WorkbookGlance& glance, std::int32_t column)
{
    return std::find(glance.matches.begin(), glance.matches.end(), column) != glance.matches.end();
}

std::string Number(std::int32_t n)
{
    return std::to_string(n);
}

} // namespace

// The index counts from zero, and a negative one means that no column is chosen. That and an index
// past the last column give an empty title.
std::string ChosenColumnTitle(const WorkbookGlance& glance, std::int32_t chosen)
{
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= glance.columns.size()) {
        return {};
    }
    return glance.columns[static_cast<std::size_t>(chosen)];
}

// Needs both a choice and at least one match. With matches {2, 5}, column 4 gives true and column
// 5 false; without matches the answer is false, since there is no better column to point to.
bool NotThisProjectsColumn(const WorkbookGlance& glance, std::int32_t chosen)
{
    return chosen >= 0 && !glance.matches.empty() && !IsMatching(glance, chosen);
}

// Accepts both kinds of slash and ignores trailing ones. For "/data/plan/" end is 9 and slash is
// 5, so four characters from 6 on give "plan". An empty path, or one of slashes alone, gives an
// empty name.
std::string LastPathComponent(const std::string& path)
{
    const std::size_t end = path.find_last_not_of("/\\");
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t slash = path.find_last_of("/\\", end);
    return path.substr(slash == std::string::npos ? 0 : slash + 1,
                       end + 1 - (slash == std::string::npos ? 0 : slash + 1));
}

// Zero takes the plural, as in "0 errors".
std::string CountText(std::int32_t n, const std::string& singular, const std::string& plural)
{
    return Number(n) + " " + (n == 1 ? singular : plural);
}

// The wording depends on the clock at the time of the call, so a kept text goes stale after
// midnight. A time of zero or less, or one that can't be converted, gives an empty text.
std::string RelativeTimeText(std::int64_t time)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm then{};
    std::tm now{};
    if (time <= 0 || !Platform::ToLocalTime(static_cast<std::time_t>(time), then) ||
        !Platform::ToLocalTime(Platform::WallClockNow(), now)) {
        return {};
    }
    std::tm yesterday = now;
    // On the first of a month this makes day 0, which stands for the last day of the month before.
    // The comparison further down reads year and day of year from this struct, so it relies on the
    // conversion normalising it in place, as mktime does.
    yesterday.tm_mday -= 1;
    // Leaves it to the library whether daylight saving applied on that day, which may differ from
    // today.
    yesterday.tm_isdst = -1;
    std::time_t unused = 0;
    const bool haveYesterday = Platform::FromLocalTime(yesterday, unused);
    char text[64];
    // The clamp keeps the index inside the table.
    const char* month = kMonths[std::clamp(then.tm_mon, 0, 11)];
    if (then.tm_year == now.tm_year && then.tm_yday == now.tm_yday) {
        std::snprintf(text, sizeof text, "today %02d:%02d", then.tm_hour, then.tm_min);
    } else if (haveYesterday && then.tm_year == yesterday.tm_year && then.tm_yday == yesterday.tm_yday) {
        // Tested before the year, so that on 1 January a run on 31 December still reads
        // "yesterday" and not as a full date.
        std::snprintf(text, sizeof text, "yesterday %02d:%02d", then.tm_hour, then.tm_min);
    } else if (then.tm_year == now.tm_year) {
        std::snprintf(text, sizeof text, "%d %s %02d:%02d", then.tm_mday, month, then.tm_hour, then.tm_min);
    } else {
        std::snprintf(text, sizeof text, "%d %s %d", then.tm_mday, month, then.tm_year + 1900);
    }
    return text;
}

// Without a project or a linked workbook the card is a placeholder with fixed texts. Otherwise the
// first two lines name the project, and the third tells the state of workbook, column and sync,
// with a tone where there is something to mark.
StatusCardContent StatusCardTexts(const PageFacts& facts)
{
    StatusCardContent card;
    const WorkbookGlance& glance = facts.glance;
    if (!facts.state.projectOpen) {
        card = {true, "No project open", "Open a project to sync", "its Project Info", CardTone::None};
        return card;
    }
    if (glance.status == GlanceStatus::NoPath) {
        card = {true, "No workbook linked", "Choose the Excel file with", "one column per project", CardTone::None};
        return card;
    }
    const ProjectIdentity& id = facts.identity;
    card.line1 = id.name.empty() ? "Untitled project" : id.name;
    if (id.number.empty()) {
        // An empty match list says something about the project only once the workbook has been
        // read; in the other states the number is shown without a verdict.
        card.line2 = "No Project Number";
    } else if (glance.status == GlanceStatus::Read && glance.matches.empty()) {
        card.line2 = "No. " + id.number + kDot + "not in the workbook";
    } else {
        card.line2 = "Project No. " + id.number;
    }
    const std::string title = ChosenColumnTitle(glance, facts.chosenColumn);
    if (glance.status == GlanceStatus::Missing) {
        card.line3 = "Workbook not found";
        card.tone = CardTone::Warning;
    } else if (glance.status == GlanceStatus::OnlineOnly) {
        card.line3 = "Workbook not downloaded";
        card.tone = CardTone::Warning;
    } else if (glance.status == GlanceStatus::Unusable) {
        card.line3 = "Workbook can't be read";
        card.tone = CardTone::Warning;
    } else if (NotThisProjectsColumn(glance, facts.chosenColumn)) {
        card.line3 = "Not this project's column";
        card.tone = CardTone::Warning;
    } else if (facts.chosenColumn < 0) {
        // The entry records the column by title, not by index. A column that has moved in the
        // workbook still counts as synced, while choosing another title leads to "Not synced yet".
        card.line3 = "Choose its column below";
    } else if (facts.entry != nullptr && facts.entry->sync.present && facts.entry->sync.column == title) {
        const ProjectSync& e = facts.entry->sync;
        std::string count;
        // Only the most pressing count is shown. One error, 3 to check and 20 updated read "1
        // error" with a warning tone.
        if (e.counts.errors > 0) {
            count = CountText(e.counts.errors, "error", "errors");
        } else if (e.counts.toCheck > 0) {
            count = CountText(e.counts.toCheck, "to check", "to check");
        } else {
            count = CountText(e.counts.updated, "updated", "updated");
        }
        card.line3 = "Synced " + RelativeTimeText(e.time) + kDot + count;
        card.tone = e.counts.errors > 0 || e.counts.toCheck > 0 ? CardTone::Warning : CardTone::Ok;
    } else {
        card.line3 = "Not synced yet";
    }
    return card;
}

// Fills text and returns the type that sets its look. Whatever keeps a sync from running comes
// first, then the choice of column, then what a sync would do or what the last one did.
MessageType MessageLineText(const PageFacts& facts, std::string& text)
{
    const WorkbookGlance& glance = facts.glance;
    const std::string file = LastPathComponent(glance.path);
    const BRVToolState& s = facts.state;
    if (!s.projectOpen) {
        text = "Open a project to sync its Project Info.";
        return MessageType::Information;
    }
    switch (glance.status) {
    case GlanceStatus::NoPath:
        text = "Choose the workbook. Each project's column is found by its Project Number.";
        return MessageType::Information;
    case GlanceStatus::Missing: text = file + " isn't where it was. Choose it again above."; return MessageType::Error;
    case GlanceStatus::OnlineOnly:
        text = file + " is online only. Download it, then choose it again above.";
        return MessageType::Warning;
    case GlanceStatus::Unusable: text = glance.message; return MessageType::Error;
    // The one state that goes on; each other case above has returned its own message.
    case GlanceStatus::Read: break;
    }
    switch (facts.identity.reservation) {
    case ReservationState::NotReserved:
        text = "Project Info isn't reserved for you. Reserve it in Teamwork, then sync.";
        return MessageType::Warning;
    case ReservationState::ReservedByOther:
        text = "Project Info is reserved by " +
               (facts.identity.reservedBy.empty() ? std::string("another team member") : facts.identity.reservedBy) +
               ". Sync works once you reserve it.";
        return MessageType::Warning;
    case ReservationState::ServerUnavailable:
        text = "The Teamwork server isn't available, so Sync is off.";
        return MessageType::Warning;
    case ReservationState::Undetermined:
        text = "The Project Info reservation couldn't be checked, so Sync is off.";
        return MessageType::Warning;
    // Neither state stands in the way of a sync, so the column is looked at next.
    case ReservationState::NotTeamwork:
    case ReservationState::ReservedByMe: break;
    }
    if (facts.chosenColumn < 0) {
        text = "Choose its column. After the sync, its Project Number links it.";
        return MessageType::Information;
    }
    if (NotThisProjectsColumn(glance, facts.chosenColumn)) {
        // matches.front() exists here because NotThisProjectsColumn is false for an empty list.
        text =
            "This project is in the " + ChosenColumnTitle(glance, glance.matches.front()) + " column. Sync asks first.";
        return MessageType::Warning;
    }
    if (!SyncedInThisRun(facts)) {
        text = "Sync writes " + CountText(glance.fieldCount, "row", "rows") + " into Project Info. It can't be undone.";
        return MessageType::Information;
    }
    const SyncCounts& counts = s.lastSync.counts;
    if (counts.errors > 0) {
        text = CountText(counts.errors, "change failed", "changes failed") + ". See the Session Report.";
        return MessageType::Error;
    }
    if (counts.toCheck > 0) {
        text = CountText(counts.updated, "field updated", "fields updated") + ", " +
               CountText(counts.toCheck, "row to check", "rows to check") + ". See the Session Report.";
        return MessageType::Warning;
    }
    // A negative value means there is no count of unchanged fields, so the text says "written" and
    // leaves that part out. With 12 updated and 30 unchanged it reads "12 fields updated, 30
    // unchanged."
    if (counts.unchanged >= 0) {
        text = CountText(counts.updated, "field updated", "fields updated") + ", " + Number(counts.unchanged) +
               " unchanged. Details in the Session Report.";
    } else {
        text = CountText(counts.updated, "field written", "fields written") + ". Details in the Session Report.";
    }
    return MessageType::Success;
}

// The flag is set after the copy, which would overwrite it. Without it ProjectDocumentRun would
// pass over the run.
void SetDocumentRun(BRVProjectEntry& entry, const DocumentRun& run)
{
    entry.document = run;
    entry.document.present = true;
}

// The run kept with the project wins over the last one in the tool's state. If neither is present
// the caller gets a default run and has to test its present flag.
DocumentRun ProjectDocumentRun(const PageFacts& facts)
{
    if (facts.entry != nullptr && facts.entry->document.present) {
        return facts.entry->document;
    }
    return facts.state.lastDocuments.present ? facts.state.lastDocuments : DocumentRun{};
}

// The first line lists what was done and leaves out zero counts, as in "3 documents · 2 up to
// date". The second names the worst outcome with its time: failures before rows to check, and the
// file or folder name when there are neither.
DocumentationCardContent DocumentationCardTexts(const PageFacts& facts)
{
    DocumentationCardContent card;
    const DocumentRun run = ProjectDocumentRun(facts);
    if (!run.present) {
        card.placeholder = true;
        card.line1 = "No documents yet";
        card.line2 = "Generate\xE2\x80\xA6 fills the templates";
        return card;
    }
    if (run.resynced) {
        card.line1 = Number(run.counts.made) + " updated";
    } else {
        card.line1 = Number(run.counts.made) + (run.counts.made == 1 ? " document" : " documents");
    }
    if (run.counts.upToDate > 0) {
        card.line1 += kDot + Number(run.counts.upToDate) + " up to date";
    }
    if (run.counts.skipped > 0) {
        card.line1 += kDot + Number(run.counts.skipped) + " skipped";
    }
    const std::string when = RelativeTimeText(run.time);
    if (run.counts.failed > 0) {
        card.line2 = Number(run.counts.failed) + " failed" + kDot + when;
        card.warning = true;
    } else if (run.counts.attention > 0) {
        card.line2 = Number(run.counts.attention) + " to check" + kDot + when;
        card.warning = true;
    } else {
        card.line2 = LastPathComponent(run.path) + kDot + when;
    }
    return card;
}

// Section 0 is the sync section; any other number is treated as the documents. An open section
// shows its details itself, so its bar stays empty apart from the missing reservation. A closed
// one sums up its column or the first line of the documentation card.
std::string SectionSummary(const PageFacts& facts, int section, bool open)
{
    if (section == 0) {
        if (open) {
            return facts.identity.reservation == ReservationState::NotReserved ? "Not reserved" : "";
        }
        if (facts.glance.status != GlanceStatus::Read) {
            return {};
        }
        return facts.chosenColumn < 0 ? "No column" : ChosenColumnTitle(facts.glance, facts.chosenColumn);
    }
    if (open) {
        return {};
    }
    const DocumentationCardContent card = DocumentationCardTexts(facts);
    return card.placeholder ? std::string() : card.line1;
}

} // namespace BRV
