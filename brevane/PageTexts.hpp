#pragma once
// What the Brevane page's cards, message line and section bars say, worked out
// afresh at every paint from what the page last read (the project, the
// workbook glance, the chosen column), the tool state and the project's
// settings entry. Pure functions of those facts. Text is UTF-8.
#include "brevane/ProjectIdentity.hpp"
#include "brevane/Settings.hpp"
#include "brevane/ToolState.hpp"
#include "brevane/WorkbookGlance.hpp"

#include <cstdint>
#include <ctime>
#include <string>

namespace BRV {

enum class MessageType : std::int32_t {
    Information = 0,
    Success = 1,
    Warning = 2,
    Error = 3,
};

enum class CardTone : std::int32_t {
    None = 0,
    Ok = 1,
    Warning = 2,
};

struct StatusCardContent {
    bool placeholder = false;
    std::string line1;
    std::string line2;
    std::string line3;
    CardTone tone = CardTone::None;
};

struct DocumentationCardContent {
    bool placeholder = false;
    bool warning = false; // line2 reports failures or documents to check
    std::string line1;
    std::string line2;
};

// The facts the texts are made of; all borrowed for one call.
struct PageFacts {
    const BRVToolState& state;
    const ProjectIdentity& identity;
    const WorkbookGlance& glance;
    std::int32_t chosenColumn = -1;
    const BRVProjectEntry* entry = nullptr; // the project's settings entry, if any
};

// The glance's column title at `chosen`; empty outside the columns.
std::string ChosenColumnTitle(const WorkbookGlance& glance, std::int32_t chosen);
// A column is chosen, the workbook has columns of this project, and the
// chosen one is none of them.
bool NotThisProjectsColumn(const WorkbookGlance& glance, std::int32_t chosen);
// The last component of a path, with either separator.
std::string LastPathComponent(const std::string& path);

// "1 error", "2 errors", "0 errors".
std::string CountText(std::int32_t n, const std::string& singular, const std::string& plural);
// "today 14:05", "yesterday 09:30", "5 Mar 08:07", "5 Mar 2024" in local time
// against the wall clock now; empty for a time of 0 or less.
std::string RelativeTimeText(std::int64_t time);

StatusCardContent StatusCardTexts(const PageFacts& facts);
MessageType MessageLineText(const PageFacts& facts, std::string& text);
// The documents run the card and the Show button stand for: the project's own,
// else the run of this session without a project key; `present` false for none.
DocumentRun ProjectDocumentRun(const PageFacts& facts);
// The run put into a settings entry, as present.
void SetDocumentRun(BRVProjectEntry& entry, const DocumentRun& run);
DocumentationCardContent DocumentationCardTexts(const PageFacts& facts);
// The section bars' summaries: 0 Project Info, 1 Documentation.
std::string SectionSummary(const PageFacts& facts, int section, bool open);

} // namespace BRV
