// TALVERO One: the entry points through which the host drives the add-on, and
// the order in which everything starts and stops.
#include "host/api/AddOnApi.hpp"
#include "host/api/EntryPoints.hpp"

#include "Src/Wiring.hpp"
#include "brevane/SyncCommand.hpp"
#include "core/BuildFacts.hpp"
#include "core/EventLog.hpp"
#include "core/Hub.hpp"
#include "core/ToolTable.hpp"
#include "core/Worker.hpp"
#include "messages/Messages.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/OnePalette.hpp"
#include "updates/Installations.hpp"
#include "updates/Installer.hpp"
#include "updates/LegacyScan.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include <cstdint>

namespace {

constexpr std::int32_t kPalettesMenuPosition = 12;
constexpr std::int32_t kPaletteControlFlags = 0x3F7;
constexpr std::uint32_t kQuitEventMask = APINotify_Quit;

// The TALVERO menu's items that open a tool.
struct MenuToolRow {
    std::int32_t item;
    Core::ToolId tool;
};
// Item numbers count from 1 as the host reports them in itemIndex, so they must follow the order
// of the menu resource. Items 1 and 2 are handled directly in OnMenuCommand and stay out of this
// table.
constexpr MenuToolRow kMenuTools[] = {
    {4, Core::Terranel},
    {5, Core::Overmont},
    {6, Core::Brevane},
};

// Serves both menus, told apart by resource ID. Item 1 toggles the palette in either, and an item
// or menu it doesn't know is ignored with NoError.
GSErrCode OnMenuCommand(const API_MenuParams* menuParams)
{
    if (menuParams == nullptr)
        return NoError;
    const std::int16_t menu = menuParams->menuItemRef.menuResID;
    const std::int32_t item = menuParams->menuItemRef.itemIndex;
    if (menu == Resources::kPaletteMenuStrings) {
        if (item == 1)
            Shell::TogglePalette();
    } else if (menu == Resources::kMenuStrings) {
        if (item == 1)
            Shell::TogglePalette();
        else if (item == 2)
            Shell::RunAboutDialog();
        // Runs for items 1 and 2 as well, which match no row. Item 5 matches the second row and
        // opens Overmont.
        for (const MenuToolRow& row : kMenuTools)
            if (row.item == item)
                Shell::ModuleAt(row.tool).Open();
    }
    return NoError;
}

bool UpdateCheckRunning()
{
    return Updates::UpdateCheck::GetUpdateStatus().state == Updates::UpdateCheck::UpdateCheckState::Checking;
}

// Reported changes include the start of a check, so the download decision waits until the state
// has left Checking. The page refresh comes last, after the download and install steps have had
// their turn.
void OnUpdateCheckChanged()
{
    if (!UpdateCheckRunning())
        Updates::UpdateDownload::ReconsiderDownload();
    Updates::Installer::ResumePendingInstall();
    Shell::RefreshHomePage();
}

void OnInstallerChanged()
{
    // Both conditions must hold. If an install ends while a check is running, nothing is decided
    // here, and OnUpdateCheckChanged takes it up when the end of the check is reported.
    if (Updates::Installer::GetInstallerStatus().state != Updates::Installer::InstallerState::Running &&
        !UpdateCheckRunning())
        Updates::UpdateDownload::ReconsiderDownload();
    Shell::RefreshHomePage();
}

} // namespace

API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    if (envir != nullptr) {
        const GSResModule own = ACAPI_GetOwnResModule();
        RSGetIndString_ParamAdapter(&envir->addOnInfo.name, Resources::kNameStrings, 1, own);
        RSGetIndString_ParamAdapter(&envir->addOnInfo.description, Resources::kNameStrings, 2, own);
        envir->addOnInfo.version = Core::VersionText();
    }
    return APIAddon_Normal;
}

GSErrCode RegisterInterface()
{
    // Without this menu the registration fails as a whole, while a failure of the palette menu
    // below is only logged.
    GSErrCode err = ACAPI_MenuItem_RegisterMenu(Resources::kMenuStrings, 0, 0, 0);
    if (err != NoError) {
        DBPrintf("TALVERO One:: RegisterInterface () TALVERO menu failed: %d\n", err);
        return err;
    }
    err = ACAPI_MenuItem_RegisterMenu(Resources::kPaletteMenuStrings, 0, kPalettesMenuPosition, 0);
    if (err != NoError)
        DBPrintf("TALVERO One:: RegisterInterface () Window > Palettes menu failed: %d\n", err);
    Core::RegisterWorkerCommand();
    return NoError;
}

GSErrCode Initialize()
{
    // Comes first because it fills the module table that the start loop below walks.
    Src::WireComponents();
    Core::LogEvent("--- TALVERO One started");
    Updates::LegacyScan();
    // The hub is in place before any module starts and before the quit subscription below.
    // FreeData keeps the mirrored order, stopping the modules before it uninstalls the hub.
    Core::InstallHub();
    Core::SetHubObserver(&Shell::OnHubEvent);
    for (UiKit::Module* module : Shell::AllModules())
        module->Start();
    Updates::InitUpdater();
    Core::InstallWorkerCommand();
    Core::SetOwnCommandRequestHandler(&BRV::OnSyncRequest);
    // Tells the updater and the worker about the quit when the host announces it. The stopping and
    // the swap themselves are in FreeData.
    Core::Subscribe(Core::HubEventKind::Project, kQuitEventMask, "Core", [](const Core::HubEvent&) {
        Updates::NoteQuitEvent();
        Core::MarkWorkerQuitting();
    });
    Updates::UpdateDownload::SetDownloadListener(&Shell::RefreshHomePage);
    // Set before InitUpdateCheck so that a change reported during the start already reaches the
    // listener. The installer and message listeners are likewise set before their first work.
    Updates::UpdateCheck::SetUpdateCheckListener(&OnUpdateCheckChanged);
    Updates::UpdateCheck::InitUpdateCheck();
    Updates::UpdateDownload::ReconsiderDownload();
    Updates::Installer::SetInstallerListener(&OnInstallerChanged);
    Updates::Installer::RefreshInstallations();
    Messages::SetMessagesListener(&Shell::RefreshMessagesPage);
    Messages::InitMessages();

    GSErrCode err = ACAPI_MenuItem_InstallMenuHandler(Resources::kMenuStrings, &OnMenuCommand);
    if (err != NoError) {
        DBPrintf("TALVERO One:: Initialize () menu handler failed: %d\n", err);
        return err;
    }
    if (ACAPI_MenuItem_InstallMenuHandler(Resources::kPaletteMenuStrings, &OnMenuCommand) != NoError)
        DBPrintf("TALVERO One:: Initialize () Window > Palettes handler failed\n");

    // The last result decides what Initialize returns, so a palette that can't be registered
    // counts as a failed start. FreeData unregisters it by the same reference ID.
    err = ACAPI_RegisterModelessWindow(Shell::PaletteReferenceId(), &Shell::PaletteControl, kPaletteControlFlags,
                                       Shell::PaletteGuid());
    if (err != NoError)
        DBPrintf("TALVERO One:: Initialize () ACAPI_RegisterModelessWindow failed: %d\n", err);
    return err;
}

GSErrCode FreeData()
{
    // Background work stops first, then the listeners are emptied, so no late report asks the
    // shell to refresh a page while the palette is being taken down.
    Core::StopWorker();
    Updates::UpdateDownload::StopDownload();
    Updates::UpdateCheck::SetUpdateCheckListener({});
    Updates::UpdateDownload::SetDownloadListener({});
    Updates::Installer::SetInstallerListener({});
    Messages::SetMessagesListener({});
    const Shell::ModuleTable& modules = Shell::AllModules();
    // Reverse of the start order in Initialize: the module started last stops first.
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        (*it)->Stop();
    Core::UninstallHub();
    ACAPI_UnregisterModelessWindow(Shell::PaletteReferenceId());
    // Destroyed only after the host has let go of the window registered with PaletteControl.
    Shell::DestroyPalette();
    Updates::SwapAtQuitAll();
    Core::LogEvent("--- TALVERO One stopped (FreeData)");
    return NoError;
}
