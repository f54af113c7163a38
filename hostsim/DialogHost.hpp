#pragma once
// The host's side of the dialog library: dialogs and icons from the add-on's
// resource module, the nested loop of modal dialogs with the scripted user,
// the answers of alerts and file dialogs, and idle events on every idle tick.
namespace DG {
class ModalDialog;
}

namespace HostSim {

class Host;

// Called by the host's constructor: also forgets the appearance and the
// records of the dialog library's previous host.
void InstallDialogHost(Host& host);

// Runs the event loop for a modal dialog until it is asked to close. Between
// passes the scripted user takes its next step (Host::modalUser); when it has
// none, the dialog is cancelled and the run fails: nothing waits for ever.
void RunModalLoop(DG::ModalDialog& dialog);

} // namespace HostSim
