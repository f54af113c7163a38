/*
 * Runs an add-on's command with undoDepth raised and gathers what it changed in the newest entry
 * of undoSteps. Changes noted meanwhile store a text there and, if given, a take-back in
 * project.takeBacks. Both lists live in the shared project model, and the command's result decides
 * whether the step stays.
 */
#include "hostsim/UndoSteps.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallScope.hpp"

namespace HostSim {

bool InUndoableCommand()
{
    return TheHost().project.undoDepth > 0;
}

void NoteUndoableChange(const std::string& change, std::function<void()> takeBack)
{
    ProjectModel& project = TheHost().project;
    if (project.undoDepth > 0 && !project.undoSteps.empty()) {
        project.undoSteps.back().changes.push_back(change);
        // An empty takeBack is not stored, since calling an empty std::function throws.
        if (takeBack)
            project.takeBacks.push_back(std::move(takeBack));
    }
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

    project.undoSteps.push_back(UndoStep{name, {}});
    project.takeBacks.clear();
    ++project.undoDepth;
    const GSErrCode result = call.RunAddOnCode(command);
    --project.undoDepth;
    // Newest first: changes A, B, C are taken back as C, B, A, so each meets the state it left.
    if (result != NoError)
        for (auto it = project.takeBacks.rbegin(); it != project.takeBacks.rend(); ++it)
            (*it)();
    project.takeBacks.clear();
    if (result != NoError || project.undoSteps.back().changes.empty())
        project.undoSteps.pop_back();
    return call.Done(result);
}

} // namespace HostSim
