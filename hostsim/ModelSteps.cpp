/*
 * Carries out the script steps that fill, change and check the project held by TheHost().
 * CheckModelStep judges arguments without touching the project; RunModelStep then acts and relies
 * on that verdict, since it unwraps parsed counts without testing them. Steps that change the
 * selection, window or story store the new state first and notify the installed handler
 * afterwards, so a handler reading the project finds it up to date. The handler's answer goes only
 * into the step's text and does not make the step fail.
 */
#include "hostsim/ModelSteps.hpp"

#include "hostsim/Host.hpp"
#include "hostsim/ModelElements.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

namespace HostSim {

namespace {

struct WindowKind {
    const char* name;
    std::int32_t type;
};
// CheckModelStep and RunModelStep both search this table, so a kind added here is accepted and
// carried out alike.
constexpr WindowKind kWindowKinds[] = {
    {"floor-plan", APIWind_FloorPlanID}, {"section", APIWind_SectionID},     {"detail", APIWind_DetailID},
    {"3d", APIWind_3DModelID},           {"elevation", APIWind_ElevationID},
};

std::optional<std::int64_t> Count(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops at the x and is refused, as are an empty
    // text, a leading plus and a value too large for 64 bits. "-5" is accepted, so callers check
    // the range themselves.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<GS::Guid> ElementArg(const std::string& text, const DrawingModel& model)
{
    // A text that parses as a GUID is settled here: if the model lacks that element the answer is
    // empty, and the text is not tried as a number.
    if (const auto guid = GS::Guid::FromString(text))
        return FindElement(model, *guid) == nullptr ? std::nullopt : guid;
    const auto n = Count(text);
    // Must come before the cast to unsigned below, which would turn -1 into a huge serial.
    if (!n || *n < 1)
        return std::nullopt;
    for (const ModelElement& e : model.elements)
        if (e.serial == static_cast<std::uint64_t>(*n))
            return e.guid;
    return std::nullopt;
}

} // namespace

// A new verb has to be added both here and as a branch of RunModelStep.
bool IsModelVerb(std::string_view verb)
{
    return verb == "model-load" || verb == "model-build" || verb == "model-select" || verb == "model-window" ||
           verb == "model-story" || verb == "expect-project";
}

std::string CheckModelStep(const SessionStep& step)
{
    // The branches that read a[0] need at least one argument, which the caller must have ensured.
    // Verbs without a branch pass here and can still fail when run.
    const auto& a = step.args;
    const std::string& v = step.verb;
    if (v == "model-build") {
        const auto n = Count(a[0]);
        if (!n || *n < 0 || *n > 1'000'000)
            return "model-build needs a count from 0 to 1000000";
    } else if (v == "model-window") {
        for (const WindowKind& k : kWindowKinds)
            if (a[0] == k.name)
                return {};
        return "model-window takes floor-plan, section, detail, 3d or elevation";
    } else if (v == "model-story") {
        const auto n = Count(a[0]);
        // RunModelStep narrows the index to 16 bits, where 40000 would become -25536.
        if (!n || *n < INT16_MIN || *n > INT16_MAX)
            return "model-story needs a story index";
    }
    return {};
}

bool RunModelStep(const SessionStep& step, const std::filesystem::path& scriptFolder, std::string* text)
{
    Host& host = TheHost();
    ProjectModel& project = host.project;
    const auto& a = step.args;
    const std::string& v = step.verb;
    if (v == "model-load") {
        std::filesystem::path file = step.rest;
        // The path is tidied as text only: folder "scripts" with "../a.json" gives "a.json".
        // Without a script folder, a relative path is left to the working directory.
        if (file.is_relative() && !scriptFolder.empty())
            file = (scriptFolder / file).lexically_normal();
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            *text = "cannot read " + step.rest;
            return false;
        }
        std::ostringstream content;
        content << in.rdbuf();
        std::string why;
        if (!LoadDrawingProject(project, content.str(), &why)) {
            *text = step.rest + ": " + why;
            return false;
        }
        *text = " -> " + std::to_string(project.drawing.elements.size()) + " elements";
        return true;
    }
    if (v == "model-build") {
        BuildDrawingProject(project, static_cast<std::size_t>(*Count(a[0])));
        *text = " -> " + std::to_string(project.drawing.elements.size()) + " elements";
        return true;
    }
    if (v == "model-select") {
        std::vector<GS::Guid> selection;
        // "none" clears the selection only when it stands alone; in "none 3" it is looked up as an
        // element and fails.
        if (!(a.size() == 1 && a[0] == "none"))
            for (const std::string& arg : a) {
                const auto guid = ElementArg(arg, project.drawing);
                if (!guid) {
                    *text = "no element " + arg;
                    return false;
                }
                selection.push_back(*guid);
            }
        // Replaced only after every argument was resolved, so a wrong one leaves the old selection
        // in place.
        project.drawing.selection = selection;
        // The handler is told of the first selected element only, however many there are.
        const auto result = host.notifications.SendSelectionChange(selection.empty() ? nullptr : &selection[0]);
        *text = result ? " -> " + std::to_string(*result) : " -> not asked for";
        return true;
    }
    if (v == "model-window" || v == "model-story") {
        API_NotifyEventID event = APINotify_ChangeWindow;
        if (v == "model-window") {
            for (const WindowKind& k : kWindowKinds)
                if (a[0] == k.name)
                    project.drawing.windowType = k.type;
        } else {
            project.currentStory = static_cast<std::int16_t>(*Count(a[0]));
            event = APINotify_ChangeFloor;
        }
        const auto result = host.notifications.SendProjectEvent(event, 0);
        *text = result ? " -> " + std::to_string(*result) : " -> not asked for";
        return true;
    }
    if (v == "expect-project") {
        // A plain substring search, so case and spacing must match the dump exactly.
        if (project.ToJson().find(step.rest) == std::string::npos) {
            *text = "the project dump does not contain \"" + step.rest + "\"";
            return false;
        }
        *text = " -> found";
        return true;
    }
    *text = "not a model step";
    return false;
}

} // namespace HostSim
