/*
 * Connects the dialog library to the host. InstallDialogHost gives DGHost callbacks that find
 * resources, run modal dialogs, take answers and report notes through TheHost(), looked up when
 * they are called. RunModalLoop then alternates one event pass with one step of the scripted user
 * until the dialog's state says it is over.
 */
#include "hostsim/DialogHost.hpp"

#include "hostsim/DialogResources.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"

namespace HostSim {

namespace {

const Resource* AddOnResource(GSResModule module, const char* type, std::int16_t id)
{
    // An id of another module must not be answered with the add-on's resource of the same number.
    if (module != kAddOnResModule)
        return nullptr;
    return TheHost().resources.Find(type, id);
}

} // namespace

void InstallDialogHost(Host& host)
{
    DGHost::Reset();
    DGHost::Services services;
    services.findDialog = [](GSResModule module, std::int16_t id) -> std::shared_ptr<const DGHost::DialogResource> {
        const Resource* res = AddOnResource(module, "DIALOG", id);
        // No reason string is passed, so a malformed dialog looks the same as a missing one: null.
        return res == nullptr ? nullptr : ReadDialogResource(*res, nullptr);
    };
    services.findIcon = [](GSResModule module, std::int16_t id,
                           bool dark) -> std::shared_ptr<const NewDisplay::VectorImage> {
        const Resource* res = AddOnResource(module, "ICON", id);
        return res == nullptr ? nullptr : ReadIconResource(*res, dark, nullptr);
    };
    services.runModal = [](DG::ModalDialog& dialog) { RunModalLoop(dialog); };
    services.takeAnswer = [](const std::string& kind) { return TheHost().TakeAnswer(kind); };
    services.note = [](const std::string& text) { TheHost().Note(text); };
    services.unanswered = [](const std::string& text) { TheHost().UserFailure(text); };
    DGHost::SetServices(std::move(services));
    host.loop.SetHostIdle([] { DGHost::SendIdle(); });
}

void RunModalLoop(DG::ModalDialog& dialog)
{
    Host& host = TheHost();
    const DGHost::PanelState& state = dialog.State();
    while (state.running && !state.closeRequested) {
        host.loop.RunOnce();
        // The pass itself may have ended the dialog; without this second test the user would take
        // a step too many, or the run would be failed for nothing.
        if (!state.running || state.closeRequested)
            break;
        if (!host.modalUser || !host.modalUser()) {
            host.UserFailure("the dialog \"" + state.title.ToUtf8() + "\" (" + DGHost::Describe(state) +
                             ") was still open with nothing more to do; cancelled");
            dialog.PostCloseRequest(DG::ModalResponse::Cancel);
        }
    }
}

} // namespace HostSim
