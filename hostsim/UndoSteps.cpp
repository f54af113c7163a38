#include "hostsim/UndoSteps.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallScope.hpp"

namespace HostSim {

bool InUndoableCommand()
{
    return TheHost().project.undoDepth > 0;
}

void NoteUndoableChange(const std::string& change)
{
    ProjectModel& project = TheHost().project;
    if (project.undoDepth > 0 && !project.undoSteps.empty())
        project.undoSteps.back().changes.push_back(change);
}

GSErrCode CallUndoableCommand(const GS::UniString& undoName, const std::function<GSErrCode()>& command)
{
    const std::string name = undoName.ToUtf8();
    CallScope call("CallUndoableCommand", {JsonQuote(name)});
    if (call.Injected())
        return call.Fail();
    ProjectModel& project = TheHost().project;
    if (project.undoDepth > 0)
        return call.Done(APIERR_NESTING);
    if (!command)
        return call.Done(APIERR_BADPARS);

    // What a failed command must not leave changed.
    const std::vector<ProjectMesh> meshesBefore = project.meshes;
    const ProjectGeolocation geolocationBefore = project.geolocation;
    const std::vector<ModelElement> elementsBefore = project.drawing.elements;
    project.undoSteps.push_back(UndoStep{name, {}});
    ++project.undoDepth;
    const GSErrCode result = command();
    --project.undoDepth;
    if (result != NoError) {
        project.meshes = meshesBefore;
        project.geolocation = geolocationBefore;
        project.drawing.elements = elementsBefore;
        project.undoSteps.pop_back();
    }
    return call.Done(result);
}

} // namespace HostSim
