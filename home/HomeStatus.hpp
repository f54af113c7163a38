#pragma once
// Everything Home shows of the update road, read by value from the
// components' status records at the moment of a refresh. Facts a record does
// not hold yet keep their defaults here (no version, no list), so the texts
// and buttons built from this record say only what is known.
#include "updates/Installer.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Home {

// What an installer request works on.
enum class InstallerJobKind : std::int32_t {
    OtherArchicads = 0, // the add-on into the other Archicad versions
    Update = 1,         // this Archicad's copy to the newer version
    GoBack = 2,         // this Archicad's copy to the previous version
};

struct HomeStatus {
    // The update check.
    Updates::UpdateCheck::UpdateCheckState checkState = Updates::UpdateCheck::UpdateCheckState::NotChecked;
    bool hasAnswer = false;
    bool newerAvailable = false;       // the answer offers a newer version
    bool thisVersionWithdrawn = false; // the answer withdraws the running version
    std::string latest;                // the newest version offered
    std::time_t checkedAt = 0;         // when the answer came (Unix seconds)
    // The download.
    Updates::UpdateDownload::DownloadStatusType downloadType = Updates::UpdateDownload::DownloadStatusType::None;
    std::string downloadVersion;
    std::string downloadMessage;
    bool updatesBySelf = false; // this Archicad's Add-Ons folder is writable
    // The last at-quit swap.
    bool swapFresh = false;
    bool swapOk = false;
    std::string swapFrom;
    std::string swapTo;
    std::string swapError;
    // The installer.
    Updates::Installer::InstallerState installerState = Updates::Installer::InstallerState::Idle;
    InstallerJobKind installerKind = InstallerJobKind::OtherArchicads;
    std::string installerVersion;
    std::vector<int> installerVersionsDone; // Archicad majors
    std::string installerMessage;
    // The copies.
    std::string runningVersion;
    std::string installedVersion; // of the file in this Archicad's Add-Ons folder; empty when unreadable
    std::string goBackVersion;    // a Go Back waits for the quit; empty when none
    std::string goBackCandidate;  // the version a Go Back would bring back; empty when none
    std::vector<int> archicadsWithoutAddOn;
    std::vector<int> archicadsToUpdate;
};

// The record as the components hold it now.
HomeStatus ReadHomeStatus();

// "Archicad 27", "Archicad 27 and 28", "Archicad 27, 28 and 29"; empty for none.
std::string JoinArchicadVersions(const std::vector<int>& versions);
// The installed file's version is known and is not the running one.
bool InstalledFileDiffers(const HomeStatus& status);
bool InstallerRunning(const HomeStatus& status);

} // namespace Home
