#pragma once
// Undoable commands in the stand-in host: the command runs at once, as one undo
// step under its name. A step lists the changes made in it; a command that
// answers an error leaves the project as it was and adds no step. Changes to
// the project (elements, the geolocation, the Survey Point's lock) are accepted
// only while a command runs.
#include "host/api/ApiTypes.hpp"

#include <functional>
#include <string>
#include <vector>

namespace HostSim {

struct UndoStep {
    std::string name;                 // as the add-on named the command
    std::vector<std::string> changes; // what the command changed, in order
};

// True while an undoable command runs.
bool InUndoableCommand();
// Adds `change` to the running command's step.
void NoteUndoableChange(const std::string& change);

// The host's entry ("CallUndoableCommand(\"name\")"): a command inside a
// command is refused with APIERR_NESTING.
GSErrCode CallUndoableCommand(const GS::UniString& undoName, const std::function<GSErrCode()>& command);

} // namespace HostSim
