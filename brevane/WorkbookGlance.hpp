#pragma once
// Two views of the linked workbook wider than one project's column: the page's
// quick look (is it there and readable, its project columns, its field count,
// which columns belong to the open project) and every project column with its
// fields for the document batches. Main thread only; each call opens and closes
// its own reader, and the book of its whole read is kept for the next read of
// the same bytes (KeptWorkbook.hpp). Text is UTF-8.
#include "brevane/ProjectColumn.hpp"
#include "brevane/ProjectIdentity.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BRV {

enum class GlanceStatus : std::int32_t {
    NoPath = 0,
    Read = 1,
    Missing = 2,
    OnlineOnly = 3,
    Unusable = 4, // not a workbook the reader can use
};

struct WorkbookGlance {
    GlanceStatus status = GlanceStatus::NoPath;
    std::string path;
    std::string message;
    std::vector<std::string> columns;
    std::int32_t fieldCount = 0;
    std::vector<std::int32_t> matches;
    std::string matchLabel;
    std::string matchValue;
    std::string warning;
};

struct WorkbookProject {
    std::string title;
    std::string number;
    std::vector<std::pair<std::string, std::string>> fields; // (name, value) in row order
};

struct WorkbookProjects {
    bool ok = false;
    std::string message;
    std::vector<WorkbookProject> projects;
    std::vector<std::string> fieldNames;
    std::string numberLabel;
};

WorkbookGlance GlanceWorkbook(const std::string& path, const ProjectIdentity& identity);

// The column recognition picked for the open project, with its title: found
// when exactly one column matches; several matching columns are refused (each
// may be another project's), as is none.
struct RecognisedColumn {
    ProjectColumnLookup lookup;
    ProjectColumnRef column;
};
RecognisedColumn RecogniseColumn(const WorkbookGlance& glance);
WorkbookProjects LoadWorkbookProjects(const std::string& path);

} // namespace BRV
