/*
 * Finds which project columns of a linked workbook belong to the open project, and loads every
 * column with its values. GlanceWorkbook first settles what needs no reading (no path, a missing
 * or online-only file), then returns the remembered glance or has ReadGlance open the workbook and
 * match the project's number, or else its name, against the rows. RecogniseColumn turns a finished
 * glance into one column or a message without opening the file again. LoadWorkbookProjects goes
 * its own way: it opens the workbook itself and neither uses nor fills the memo, which is a single
 * slot that the next differing glance overwrites.
 */
#include "brevane/WorkbookGlance.hpp"

#include "brevane/FileChecks.hpp"
#include "brevane/WorkbookReader.hpp"
#include "core/DataFolders.hpp"
#include "platform/Files.hpp"

namespace BRV {
namespace {

constexpr const char* kNoProjectColumns =
    "The workbook has no project columns to the right of the \"Field Name\" column.";

// `tried` counts the labels looked for and `found` those that have a row. Together they tell a
// workbook without such a row from one whose row holds other values.
struct MatchCounters {
    std::int32_t tried = 0;
    std::int32_t found = 0;
};

// WorkbookRowValues gives one value for each project column, blanks included, so the position of a
// value is also its index in glance.columns. Every equal column is collected, and the label and
// value are noted only when something matched.
void MatchProjectColumns(WorkbookGlance& glance, const WorkbookReader& reader, MatchCounters& counters,
                         const std::string& label, const std::string& value)
{
    if (value.empty() || label.empty()) {
        return;
    }
    ++counters.tried;
    const std::vector<std::string> values = reader.WorkbookRowValues(label);
    if (values.empty()) {
        return;
    }
    ++counters.found;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (EqualsNoCase(values[i], value)) {
            glance.matches.push_back(static_cast<std::int32_t>(i));
        }
    }
    if (!glance.matches.empty()) {
        glance.matchLabel = label;
        glance.matchValue = value;
    }
}

// The last glance taken of a file, and what it was taken of: the file's path,
// size and modification time, and the project looked for. A refresh of the page
// reads the workbook again only when one of them changed.
struct GlanceMemo {
    bool valid = false;
    std::string path;
    Platform::FileStatus file;
    ProjectIdentity identity;
    WorkbookGlance glance;

    bool Holds(const std::string& p, const Platform::FileStatus& f, const ProjectIdentity& id) const
    {
        return valid && p == path && f.size == file.size && f.modifiedNs == file.modifiedNs && id.ok == identity.ok &&
               id.name == identity.name && id.number == identity.number && id.nameLabel == identity.nameLabel &&
               id.numberLabel == identity.numberLabel;
    }
};

GlanceMemo& Memo()
{
    static GlanceMemo memo; // main thread only
    return memo;
}

WorkbookGlance ReadGlance(const std::string& path, const ProjectIdentity& identity);

} // namespace

WorkbookGlance GlanceWorkbook(const std::string& path, const ProjectIdentity& identity)
{
    WorkbookGlance glance;
    glance.path = path;
    if (path.empty()) {
        return glance;
    }
    if (!PathExists(path)) {
        glance.status = GlanceStatus::Missing;
        return glance;
    }
    // Settled before the file is opened, so a glance does not read a file whose content is not on
    // the disk.
    if (IsOnlineOnly(path)) {
        glance.status = GlanceStatus::OnlineOnly;
        return glance;
    }
    // Taken before the read: if the file changes while it is being read, the next call sees
    // another status and reads again.
    const Platform::FileStatus file = Platform::GetFileStatus(Core::Utf8ToPath(path));
    GlanceMemo& memo = Memo();
    if (!file.Failed() && memo.Holds(path, file, identity)) {
        return memo.glance;
    }
    glance = ReadGlance(path, identity);
    // A failed status is stored as not valid, so the next call reads again. An unusable workbook
    // is remembered like a good one until the file or the project changes.
    memo = {!file.Failed(), path, file, identity, glance};
    return glance;
}

namespace {

WorkbookGlance ReadGlance(const std::string& path, const ProjectIdentity& identity)
{
    WorkbookGlance glance;
    glance.path = path;
    WorkbookReader reader;
    if (!reader.OpenWorkbook(path)) {
        glance.status = GlanceStatus::Unusable;
        glance.message = reader.error;
        return glance;
    }
    glance.columns = reader.WorkbookProjectColumns();
    if (glance.columns.empty()) {
        reader.CloseWorkbook();
        glance.status = GlanceStatus::Unusable;
        glance.message = kNoProjectColumns;
        return glance;
    }
    // The field rows are the same for every project column, so the first one is enough to count
    // them.
    glance.fieldCount = static_cast<std::int32_t>(reader.ReadProjectFields(0).size());
    if (identity.ok) {
        MatchCounters counters;
        MatchProjectColumns(glance, reader, counters, identity.numberLabel, identity.number);
        // The number decides, and the name is tried only when no column has the number. If the
        // number is in columns 0 and 3, the matches are 0 and 3 and the name is not looked at.
        if (glance.matches.empty()) {
            MatchProjectColumns(glance, reader, counters, identity.nameLabel, identity.name);
        }
        // Warns only when a label was looked for and none had a row. A row that is there but holds
        // no equal value gives no warning.
        if (counters.tried > 0 && counters.found == 0) {
            const std::string& label = identity.number.empty() ? identity.nameLabel : identity.numberLabel;
            glance.warning = "the Excel has no \"" + label + "\" row to recognise this project by";
        }
    } else {
        glance.warning = "Archicad's Project Number and Project Name could not be read";
    }
    reader.CloseWorkbook();
    glance.status = GlanceStatus::Read;
    return glance;
}

} // namespace

RecognisedColumn RecogniseColumn(const WorkbookGlance& glance)
{
    RecognisedColumn out;
    if (glance.matches.size() == 1) {
        const std::int32_t index = glance.matches.front();
        // The index comes from the glance passed in, so it is checked against that glance's
        // columns before use.
        if (index >= 0 && static_cast<std::size_t>(index) < glance.columns.size()) {
            out.column = ProjectColumnRef{index, glance.columns[static_cast<std::size_t>(index)]};
            out.lookup = FindProjectColumn(glance.columns, out.column);
        }
        return out;
    }
    if (glance.matches.empty()) {
        out.lookup.message = "No column of the workbook belongs to the open project. Choose the column by hand.";
        return out;
    }
    std::string titles;
    for (const std::int32_t index : glance.matches) {
        if (index >= 0 && static_cast<std::size_t>(index) < glance.columns.size()) {
            // The first title brings an opening quote and later ones a comma before it, so two
            // titles read "A", "B".
            titles += (titles.empty() ? "\"" : ", \"") + glance.columns[static_cast<std::size_t>(index)] + "\"";
        }
    }
    out.lookup.message = "The workbook has " + std::to_string(glance.matches.size()) +
                         " columns for the open project (" + titles + "). Choose the column by hand.";
    return out;
}

WorkbookProjects LoadWorkbookProjects(const std::string& path)
{
    WorkbookProjects result;
    const ProjectIdentity identity = ReadProjectIdentity();
    result.numberLabel = identity.numberLabel.empty() ? "Project Number" : identity.numberLabel;
    WorkbookReader reader;
    if (!reader.OpenWorkbook(path)) {
        result.message = reader.error;
        return result;
    }
    const std::vector<std::string> titles = reader.WorkbookProjectColumns();
    // Every column has the same rows: the one named like the number label is
    // looked for once.
    std::size_t numberRow = 0;
    result.projects.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        WorkbookProject project;
        project.title = titles[i];
        reader.ReadProjectValues(static_cast<std::int32_t>(i), project.fields);
        const auto& fields = project.fields;
        if (i == 0) {
            // Searched in the first column only. Without such a row numberRow ends at
            // fields.size(), the test further down fails, and the projects keep an empty number.
            while (numberRow < fields.size() && !EqualsNoCase(fields[numberRow].first, result.numberLabel)) {
                ++numberRow;
            }
            result.fieldNames.reserve(fields.size());
            for (const auto& field : fields) {
                result.fieldNames.push_back(field.first);
            }
        }
        if (numberRow < fields.size()) {
            project.number = TrimText(fields[numberRow].second);
        }
        result.projects.push_back(std::move(project));
    }
    reader.CloseWorkbook();
    if (result.projects.empty()) {
        result.message = kNoProjectColumns;
    } else {
        result.ok = true;
    }
    return result;
}

} // namespace BRV
