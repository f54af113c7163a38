#pragma once
// Undoable commands in the stand-in host: the command runs at once, as one undo
// step under its name. A step lists the changes made in it; a command that
// answers an error leaves the project as it was and adds no step, and so does
// one that changed nothing. Changes to the project (elements, the geolocation,
// the Survey Point's lock) are accepted only while a command runs; each change
// leaves what takes it back, so a failed command undoes only what it changed.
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
// Adds `change` to the running command's step; `takeBack`, when given, puts
// back what the change altered should the command fail.
void NoteUndoableChange(const std::string& change, std::function<void()> takeBack = {});

// The host's entry ("CallUndoableCommand(\"name\")"): a command inside a
// command is refused with APIERR_NESTING.
GSErrCode CallUndoableCommand(const GS::UniString& undoName, const std::function<GSErrCode()>& command);

} // namespace HostSim
