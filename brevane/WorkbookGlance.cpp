#include "brevane/WorkbookGlance.hpp"

#include "brevane/FileChecks.hpp"
#include "brevane/WorkbookReader.hpp"

namespace BRV {
namespace {

constexpr const char* kNoProjectColumns =
    "The workbook has no project columns to the right of the \"Field Name\" column.";

struct MatchCounters {
    std::int32_t tried = 0;
    std::int32_t found = 0;
};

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
    if (IsOnlineOnly(path)) {
        glance.status = GlanceStatus::OnlineOnly;
        return glance;
    }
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
    glance.fieldCount = static_cast<std::int32_t>(reader.ReadProjectFields(0).size());
    if (identity.ok) {
        MatchCounters counters;
        MatchProjectColumns(glance, reader, counters, identity.numberLabel, identity.number);
        if (glance.matches.empty()) {
            MatchProjectColumns(glance, reader, counters, identity.nameLabel, identity.name);
        }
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

RecognisedColumn RecogniseColumn(const WorkbookGlance& glance)
{
    RecognisedColumn out;
    if (glance.matches.size() == 1) {
        const std::int32_t index = glance.matches.front();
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
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto rows = reader.ReadProjectFields(static_cast<std::int32_t>(i));
        WorkbookProject project;
        project.title = titles[i];
        bool numberFound = false;
        for (const auto& row : rows) {
            if (!numberFound && EqualsNoCase(row.name, result.numberLabel)) {
                project.number = TrimText(row.value);
                numberFound = true;
            }
            project.fields.emplace_back(row.name, row.value);
            if (i == 0) {
                result.fieldNames.push_back(row.name);
            }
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
