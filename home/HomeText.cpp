/*
 * Turns a HomeStatus into the words and button states of the Updates section. UpdatesText joins
 * the pieces in a fixed order: version line, last swap, one state sentence, installer outcome,
 * other Archicads. Each optional piece brings its own line feed, so an empty one leaves no blank
 * line. DecideHomeButtons reads the same record with the same predicates, which keeps buttons and
 * sentences in step; a change to a condition in one usually needs a look at the other.
 */
#include "home/HomeText.hpp"

#include "core/BuildFacts.hpp"
#include "core/Version.hpp"
#include "platform/LocalTime.hpp"

#include <cstdio>

namespace Home {

namespace {

using Updates::Installer::InstallerState;
using Updates::UpdateCheck::UpdateCheckState;
using Updates::UpdateDownload::DownloadStatusType;

// Both marks are spelled as UTF-8 bytes, so the texts do not depend on the encoding the compiler
// assumes for the source.
const char* const kEllipsis = "\xE2\x80\xA6";
const char* const kApostrophe = "\xE2\x80\x99";

bool RunningAs(const HomeStatus& status, InstallerJobKind kind)
{
    return InstallerRunning(status) && status.installerKind == kind;
}

// Ends with a line feed when it says anything, because the state sentence follows it directly in
// UpdatesText.
std::string LastSwapText(const HomeStatus& status)
{
    if (!status.swapFresh)
        return {};
    if (!status.swapOk)
        return "Version " + status.swapTo + " could not be installed: " + status.swapError + ".\n";
    // A successful swap is reported only while the version it brought is the one running;
    // otherwise the line would name a version the user does not have.
    if (status.swapTo != status.runningVersion)
        return {};
    // The direction comes from the version order, not from a stored flag. From 1.4.0 to 1.3.0
    // compares below zero and reads "Went back to 1.3.0 (from 1.4.0)."; a swap to an equal version
    // also counts as going back.
    const bool back = Core::CompareVersions(status.swapTo, status.swapFrom) <= 0;
    return std::string(back ? "Went back to " : "Updated to ") + status.swapTo + " (from " + status.swapFrom + ").\n";
}

// Called only when an answer offers a newer version, so status.latest is the version every branch
// names.
std::string NewerVersionText(const HomeStatus& status)
{
    const std::string& v = status.latest;
    std::string text;
    switch (status.downloadType) {
    case DownloadStatusType::None: text = "Version " + v + " is available."; break;
    case DownloadStatusType::NotHere:
        text = "Version " + v + " is available. TALVERO One can" + kApostrophe +
               "t update itself here: " + status.downloadMessage + ".";
        break;
    case DownloadStatusType::Downloading: text = "Downloading version " + v + kEllipsis; break;
    case DownloadStatusType::Staged:
        if (status.updatesBySelf) {
            text = "Version " + v + " installs when you quit Archicad.";
        } else {
            text = "Version " + v + " is ready. Installing it needs an administrator" + kApostrophe + "s permission.";
            // With a single Archicad to update the extra sentence would add nothing, so it needs
            // at least two, such as "Archicad 27 and 28".
            if (status.archicadsToUpdate.size() >= 2)
                text += " Install Now updates " + JoinArchicadVersions(status.archicadsToUpdate) + " together.";
        }
        break;
    case DownloadStatusType::DownloadFailed:
        text = "Version " + v + " is available. Its download failed: " + status.downloadMessage +
               ". It tries again at the next check.";
        break;
    case DownloadStatusType::Declined: text = "Version " + v + " is available. You chose not to install it."; break;
    }
    // Added after any of the sentences above. Where the add-on updates itself the text says the
    // update can't be skipped, and DecideHomeButtons matches that by hiding the install choice for
    // a withdrawn version.
    if (status.thisVersionWithdrawn)
        text += " The version you have (" + status.runningVersion + ") was withdrawn" +
                (status.updatesBySelf ? std::string(", so this update can") + kApostrophe + "t be skipped."
                                      : std::string(": please install this update."));
    return text;
}

// The first condition that holds wins, so the order is the priority: a running installer, then a
// file already exchanged, then a waiting Go Back, then the answer of the check. Moving a later
// test up would hide a more pressing state.
std::string StateSentence(const HomeStatus& status)
{
    // The version stays empty until the installer knows which one it will install, hence the two
    // sentences.
    if (RunningAs(status, InstallerJobKind::Update))
        return status.installerVersion.empty() ? std::string("Looking for the newest version") + kEllipsis
                                               : "Installing version " + status.installerVersion + kEllipsis;
    if (RunningAs(status, InstallerJobKind::GoBack))
        return "Going back to version " + status.installerVersion + kEllipsis;
    // The file on disk is already another version than the loaded one, so only a restart is left.
    // Running 1.3.0 with 1.4.0 installed says "is installed."; with 1.2.0 installed it says "is
    // back."
    if (InstalledFileDiffers(status))
        return "Version " + status.installedVersion +
               (Core::CompareVersions(status.installedVersion, status.runningVersion) > 0 ? " is installed."
                                                                                          : " is back.") +
               " It starts the next time you start Archicad.";
    if (!status.goBackVersion.empty())
        return "Version " + status.goBackVersion + " comes back when you quit Archicad.";
    // An answer outranks the state of the check, so a later check that is running or has failed
    // does not wipe out what is already known.
    if (status.hasAnswer && status.newerAvailable)
        return NewerVersionText(status);
    if (status.hasAnswer)
        return "Up to date.";
    if (status.checkState == UpdateCheckState::Checking)
        return std::string("Checking for updates") + kEllipsis;
    if (status.checkState == UpdateCheckState::Failed)
        return std::string("Couldn") + kApostrophe + "t check for updates.";
    return "Not checked for updates yet.";
}

// Covers finished Update and GoBack jobs only; jobs for the other Archicads are told by
// InstallElsewhereText. A running or idle installer gives an empty text.
std::string InstallerOutcomeText(const HomeStatus& status)
{
    const bool notNow = status.installerState == InstallerState::NotNow;
    const bool done = status.installerState == InstallerState::Done;
    if (status.installerKind == InstallerJobKind::Update) {
        if (notNow)
            return status.installerVersion.empty() ? "\nThe update was not installed: " + status.installerMessage + "."
                                                   : "\nVersion " + status.installerVersion +
                                                         " was not installed: " + status.installerMessage + ".";
        if (done) {
            // This Archicad is left out because the state sentence speaks for it. With host 27 and
            // versions done 27 and 28, the line reads "Also updated in Archicad 28."
            std::vector<int> elsewhere;
            for (int version : status.installerVersionsDone)
                if (version != static_cast<int>(Core::HostMajorVersion()))
                    elsewhere.push_back(version);
            std::string text;
            if (!elsewhere.empty())
                text += "\nAlso updated in " + JoinArchicadVersions(elsewhere) + ".";
            // A message on a job that is Done means some of the copies were not updated.
            if (!status.installerMessage.empty())
                text += "\nNot everywhere: " + status.installerMessage + ".";
            return text;
        }
    }
    if (status.installerKind == InstallerJobKind::GoBack) {
        if (notNow)
            return std::string("\nCouldn") + kApostrophe + "t go back to version " + status.installerVersion + ": " +
                   status.installerMessage + ".";
        // While the installed file still differs from the running one, StateSentence already says
        // the version is back, so this line waits until the two match.
        if (done && !InstalledFileDiffers(status))
            return "\nWent back to version " + status.installerVersion + ".";
    }
    return {};
}

} // namespace

std::string InstallElsewhereText(const HomeStatus& status)
{
    std::string text;
    const std::string others = JoinArchicadVersions(status.archicadsWithoutAddOn);
    if (status.installerKind == InstallerJobKind::OtherArchicads) {
        switch (status.installerState) {
        case InstallerState::Running:
            text = status.installerVersion.empty()
                       ? "\nLooking for the newest version to install in " + others + kEllipsis
                       : "\nInstalling version " + status.installerVersion + " in " + others + kEllipsis;
            break;
        case InstallerState::Done:
            text = "\nInstalled in " + JoinArchicadVersions(status.installerVersionsDone) +
                   ": it loads when you start " + (status.installerVersionsDone.size() >= 2 ? "them." : "it.");
            if (!status.installerMessage.empty())
                text += " Not everywhere: " + status.installerMessage + ".";
            break;
        case InstallerState::NotNow:
            text = std::string("\nCouldn") + kApostrophe +
                   "t install it in the other Archicads: " + status.installerMessage + ".";
            break;
        case InstallerState::Idle: break;
        }
    }
    // The running sentence already names these versions, so they are not listed a second time.
    // After Done or NotNow the line can follow the outcome, naming the versions still without the
    // add-on.
    if (!status.archicadsWithoutAddOn.empty() && !RunningAs(status, InstallerJobKind::OtherArchicads))
        text += "\nNot in " + others + " on this computer yet.";
    return text;
}

std::string UpdatesText(const HomeStatus& status)
{
    return "TALVERO One " + Core::VersionText().ToUtf8() + " \xC2\xB7 Archicad " +
           std::to_string(Core::HostMajorVersion()) + "\n" + LastSwapText(status) + StateSentence(status) +
           InstallerOutcomeText(status) + InstallElsewhereText(status);
}

std::string UpdateCheckLine(const HomeStatus& status, std::time_t now)
{
    // Unlike in StateSentence, a running check comes first here: the header tells about the check
    // itself, not about its answer.
    if (status.checkState == UpdateCheckState::Checking)
        return std::string("checking") + kEllipsis;
    // If either time cannot be converted, control falls through to the answers below instead of
    // showing a wrong time.
    if (status.hasAnswer && status.checkedAt > 0) {
        std::tm checked{};
        std::tm today{};
        if (Platform::ToLocalTime(status.checkedAt, checked) && Platform::ToLocalTime(now, today)) {
            char text[32];
            // The day of the year repeats every year, so the year has to match too. An answer from
            // today at five past nine gives "checked 09:05"; one from another day gives "checked 3
            // Mar".
            if (checked.tm_year == today.tm_year && checked.tm_yday == today.tm_yday) {
                std::snprintf(text, sizeof text, "checked %02d:%02d", checked.tm_hour, checked.tm_min);
            } else {
                static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                // tm_mon counts from 0, so March is 2; the remainder keeps the index inside the
                // table.
                std::snprintf(text, sizeof text, "checked %d %s", checked.tm_mday, kMonths[checked.tm_mon % 12]);
            }
            return text;
        }
    }
    if (status.checkState == UpdateCheckState::Failed)
        return std::string("can") + kApostrophe + "t check";
    return "not checked";
}

// Works out the flags first and then the texts. The texts are filled even for hidden buttons, so
// each one means something only when its show flag is set.
HomeButtons DecideHomeButtons(const HomeStatus& status)
{
    HomeButtons buttons;
    const bool running = InstallerRunning(status);
    const bool differs = InstalledFileDiffers(status);
    const bool available = status.hasAnswer && status.newerAvailable;
    const bool staged = status.downloadType == DownloadStatusType::Staged;
    const bool goBackWaits = !status.goBackVersion.empty();
    // Needs a staged download that this Archicad cannot swap in by itself, with no installer at
    // work and no exchanged file waiting for a restart.
    buttons.installNow = !status.updatesBySelf && !running && !differs && available && staged;

    // One button serves two roads: Install Now where permission is needed, or the choice for the
    // next quit where the add-on updates itself. The second road is closed for a withdrawn version
    // and while a Go Back waits.
    buttons.showInstallChoice =
        buttons.installNow || (status.updatesBySelf && !status.thisVersionWithdrawn && !goBackWaits && available &&
                               (staged || status.downloadType == DownloadStatusType::Declined));
    // On the self-updating road the text is the opposite of the present choice: a staged update
    // offers "Don't Install", a declined one "Install When I Quit".
    buttons.installChoiceText = buttons.installNow ? "Install Now"
                                : staged           ? std::string("Don") + kApostrophe + "t Install"
                                                   : "Install When I Quit";

    buttons.showGoBack = !running && (goBackWaits || !status.goBackCandidate.empty());
    buttons.goBackText = goBackWaits ? "Cancel Go Back" : "Go Back to " + status.goBackCandidate;

    const bool downloadIdle = status.downloadType == DownloadStatusType::None ||
                              status.downloadType == DownloadStatusType::NotHere ||
                              status.downloadType == DownloadStatusType::DownloadFailed;
    const bool updateNotNow =
        status.installerState == InstallerState::NotNow && status.installerKind == InstallerJobKind::Update;
    // A manual download is offered when no download is under way or ready. It also appears beside
    // Install Now once an update attempt ended in NotNow, giving the user a second way.
    buttons.showDownload = available && !differs && !running && (downloadIdle || (buttons.installNow && updateNotNow));
    buttons.downloadText = "Download TALVERO One " + status.latest + kEllipsis;

    buttons.showInstallOthers = !status.archicadsWithoutAddOn.empty() && !running;
    buttons.installOthersText = "Install in " + JoinArchicadVersions(status.archicadsWithoutAddOn);
    return buttons;
}

} // namespace Home
