/*
 * Resolves a remembered project column against the titles the workbook has now. FindProjectColumn
 * checks place and title together, FindColumnByTitle goes by the title alone; both return a lookup
 * whose index stays -1, with the reason in its message, when the column is refused.
 */
#include "brevane/ProjectColumn.hpp"

#include <algorithm>

namespace BRV {

ProjectColumnLookup FindProjectColumn(const std::vector<std::string>& titles, const ProjectColumnRef& ref)
{
    ProjectColumnLookup out;
    // The sign is tested first, because a negative index cast to size_t becomes a huge number; a
    // ref still at its default of -1 is refused here too.
    if (ref.index < 0 || static_cast<std::size_t>(ref.index) >= titles.size()) {
        out.message = "The workbook no longer has the project column \"" + ref.title +
                      "\" where it was chosen. Choose the column again.";
        return out;
    }
    if (titles[static_cast<std::size_t>(ref.index)] != ref.title) {
        out.message = "The project column \"" + ref.title +
                      "\" has moved or been renamed in the workbook. Choose the column again.";
        return out;
    }
    out.ok = true;
    out.index = ref.index;
    return out;
}

bool IsTitleAmbiguous(const std::vector<std::string>& titles, const std::string& title)
{
    return std::count(titles.begin(), titles.end(), title) > 1;
}

ProjectColumnLookup FindColumnByTitle(const std::vector<std::string>& titles, const std::string& title)
{
    ProjectColumnLookup out;
    // Titles compare exactly, so "Tower A" and "tower a" are two different columns.
    const auto count = std::count(titles.begin(), titles.end(), title);
    if (count == 0) {
        out.message = "The workbook no longer has the column \"" + title + "\".";
    } else if (count > 1) {
        out.message = "The workbook has " + std::to_string(count) + " project columns titled \"" + title +
                      "\". Choose the column by hand.";
    } else {
        out.ok = true;
        out.index = static_cast<std::int32_t>(std::find(titles.begin(), titles.end(), title) - titles.begin());
    }
    return out;
}

} // namespace BRV
