/*
 * Supplies the Mesh tool's default settings and writes the project out as JSON text. ToJson turns
 * each Mesh and each undo step into a text of its own, and Lines then sets these out as arrays at
 * the right indent. Floating-point values pass through JsonNumber, so one that JSON can't express
 * becomes null.
 */
#include "hostsim/ProjectModel.hpp"

#include <charconv>
#include <cmath>

namespace HostSim {

API_MeshType DefaultMeshSettings()
{
    API_MeshType mesh;
    mesh.floorInd = 0;
    mesh.layer = 1;
    mesh.level = 0.0;
    mesh.skirt = 1;
    mesh.skirtLevel = 1;
    mesh.linkedStory = 1;
    mesh.linkedToStory = 1;
    return mesh;
}

std::string JsonNumber(double value)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value))
        return "null";
    char buf[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 gives "0.1". That takes at most 24 characters, so the buffer is
    // large enough.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "null";
}

namespace {

std::string Point(double x, double y, double z)
{
    return "[" + JsonNumber(x) + ", " + JsonNumber(y) + ", " + JsonNumber(z) + "]";
}

// `items` as a JSON array, one item a line at `indent`.
std::string Lines(const std::vector<std::string>& items, const std::string& indent)
{
    if (items.empty())
        return "[]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}

std::string MeshJson(const ProjectMesh& mesh)
{
    // ToJson lists the Meshes at an indent of two, which puts each one at four spaces: its keys go
    // two deeper, at six, and its closing brace back at four.
    const std::string in = "      ";
    std::vector<std::string> outline;
    // A vertex without an entry in `z` is written with height 0.
    for (std::size_t i = 0; i < mesh.coords.size(); ++i)
        outline.push_back(Point(mesh.coords[i].x, mesh.coords[i].y, i < mesh.z.size() ? mesh.z[i] : 0.0));
    std::vector<std::string> levelLines;
    for (const std::vector<API_MeshLevelCoord>& line : mesh.LevelLines()) {
        std::string text = "[";
        for (std::size_t i = 0; i < line.size(); ++i)
            text += (i > 0 ? ", " : "") + Point(line[i].x, line[i].y, line[i].z);
        levelLines.push_back(text + "]");
    }
    const API_MeshType& r = mesh.record;
    std::string out = "{\n";
    out += in + "\"guid\": " + JsonQuote(mesh.guid) + ",\n";
    out += in + "\"story\": " + std::to_string(r.floorInd) + ",\n";
    out += in + "\"level\": " + JsonNumber(r.level) + ",\n";
    out += in + "\"layer\": " + std::to_string(r.layer) + ",\n";
    out += in + "\"layerName\": " + JsonQuote(mesh.layerName) + ",\n";
    out += in + "\"skirt\": " + std::to_string(r.skirt) + ",\n";
    out += in + "\"skirtLevel\": " + std::to_string(r.skirtLevel) + ",\n";
    out += in + "\"linkedStory\": " + std::to_string(r.linkedStory) + ",\n";
    out += in + "\"linkedToStory\": " + std::to_string(r.linkedToStory) + ",\n";
    out += in + "\"outline\": " + Lines(outline, in) + ",\n";
    // This is the number of points in all the lines together; the points themselves follow under
    // "levelLines".
    out += in + "\"levelPoints\": " + std::to_string(mesh.levelPoints.size()) + ",\n";
    out += in + "\"levelLines\": " + Lines(levelLines, in) + "\n";
    return out + "    }";
}

std::string UndoJson(const UndoStep& step)
{
    std::string changes;
    for (std::size_t i = 0; i < step.changes.size(); ++i)
        changes += (i > 0 ? ", " : "") + JsonQuote(step.changes[i]);
    return "{\"name\": " + JsonQuote(step.name) + ", \"changes\": [" + changes + "]}";
}

} // namespace

std::string ProjectModel::ToJson() const
{
    const API_SurveyPointPosition& sp = geolocation.surveyPoint;
    std::vector<std::string> meshTexts;
    for (const ProjectMesh& mesh : meshes)
        meshTexts.push_back(MeshJson(mesh));
    std::vector<std::string> undoTexts;
    for (const UndoStep& step : undoSteps)
        undoTexts.push_back(UndoJson(step));

    std::string out = "{\n";
    out += "  \"name\": " + JsonQuote(name) + ",\n";
    out += std::string("  \"open\": ") + (open ? "true" : "false") + ",\n";
    out += "  \"geolocation\": {\"projectNorth\": " + JsonNumber(geolocation.projectNorth) +
           ", \"surveyPoint\": " + Point(sp.eastings, sp.northings, sp.elevation) +
           ", \"surveyPointLocked\": " + (geolocation.surveyPointLocked ? "true" : "false") + "},\n";
    out += "  \"currentStory\": " + std::to_string(currentStory) + ",\n";
    out += "  \"meshes\": " + Lines(meshTexts, "  ") + ",\n";
    // No comma or line break ends this line, since the sections after it are optional and each
    // brings its own leading comma. The JSON stays valid with both, one or neither of them.
    out += "  \"undoSteps\": " + Lines(undoTexts, "  ");
    // The comparison takes in the serial as well as the groups, so once a GUID has been handed out
    // the section is written even if the groups are back to the standard ones.
    if (info != StandardProjectInfo())
        out += ",\n  \"projectInfo\": " + ProjectInfoJson(info, "  ");
    // The plan's elements and view state, once a project of them was made.
    if (DrawingInUse(drawing))
        out += ",\n  \"drawing\": " + DrawingJson(*this);
    out += "\n";
    out += "}\n";
    return out;
}

} // namespace HostSim
