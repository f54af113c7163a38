#pragma once
// A project column of the workbook as the user or the recognition picked it:
// its place among the project columns and its title at that moment. Sync,
// Generate and Re-sync carry both, so two columns with one title stay two
// projects, and a workbook edited since the choice is refused, not guessed at.
#include <cstdint>
#include <string>
#include <vector>

namespace BRV {

struct ProjectColumnRef {
    std::int32_t index = -1; // 0-based among the workbook's project columns
    std::string title;
};

struct ProjectColumnLookup {
    bool ok = false;
    std::int32_t index = -1;
    std::string message; // why the column can't be used, when !ok
};

// Finds `ref` among `titles` (the project columns' titles in sheet order). The
// column at ref.index must still carry ref.title; when the title there changed,
// the choice is refused (even if the title now stands elsewhere) and the
// message says which title was expected.
ProjectColumnLookup FindProjectColumn(const std::vector<std::string>& titles, const ProjectColumnRef& ref);

// True when `title` stands in more than one of `titles`.
bool IsTitleAmbiguous(const std::vector<std::string>& titles, const std::string& title);

// A column remembered by its title alone (a project's stored column): found
// only when exactly one column carries the title; several are refused, since
// any one of them may be another project's.
ProjectColumnLookup FindColumnByTitle(const std::vector<std::string>& titles, const std::string& title);

} // namespace BRV
