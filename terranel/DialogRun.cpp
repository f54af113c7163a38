/*
 * Runs one modal dialog session and then handles what depends on its outcome, with a file-level
 * flag turning away a request that arrives during a run. The result text is copied out before the
 * dialog is destroyed. The settings are then saved, the page refreshed and the result announced,
 * in that order.
 */
#include "terranel/DialogRun.hpp"

#include "core/EventLog.hpp"
#include "core/TextConvert.hpp"
#include "host/dg/Alerts.hpp"
#include "shell/kit/ModalScope.hpp"
#include "terranel/TerranelDialog.hpp"
#include "terranel/TerranelPage.hpp"
#include "terranel/TerranelSettings.hpp"

namespace TRN {
namespace {

bool gDialogOpen = false;

void RunDialogSession(const std::string& path)
{
    if (gDialogOpen)
        return;
    UiKit::ModalScope scope;
    gDialogOpen = true;
    Core::LogEvent(path.empty() ? std::string("TRN: dialog opened") : "TRN: dialog opened with " + path);

    bool accepted = false;
    std::string resultText;
    {
        TerranelDialog dialog(Settings(), path);
        accepted = dialog.Invoke();
        resultText = dialog.ResultText();
    }
    gDialogOpen = false;
    SaveSettings();

    // A mesh counts as made when the dialog was accepted and also left a result text. Accepting
    // with an empty text is logged as a plain close and shows no alert.
    const bool meshMade = accepted && !resultText.empty();
    Core::LogEvent(meshMade ? "TRN: mesh made" : "TRN: dialog closed");
    if (TRNPage* page = CurrentPage())
        page->Refresh();
    if (meshMade)
        DG::InformationAlert(Core::UniStringFromUtf8("Terranel \xE2\x80\x94 Done"),
                             Core::UniStringFromUtf8(resultText.c_str()), Core::UniStringFromUtf8("OK"));
}

} // namespace

void OpenDialog(const std::string& path)
{
    RunDialogSession(path);
}

} // namespace TRN
