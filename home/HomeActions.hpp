#pragma once
// What Home's buttons ask of the update road and the installer. Each entry is
// a function of the component that owns the action; an entry the component
// does not offer yet is empty, and the click is then only logged.
#include "home/HomeStatus.hpp"

#include <functional>
#include <string>

namespace Home {

struct HomeActions {
    std::function<void(const std::string& reason)> checkNow; // a fresh update check
    std::function<void()> refreshInstalledState;             // this Archicad's installed copy read again
    std::function<void()> refreshInstallations;              // the other Archicads scanned again
    std::function<void()> reconsiderDownload;
    std::function<void()> openDownloadPage;                         // the maker's download page for Windows
    std::function<void()> installNow;                               // the administrator's install of the staged build
    std::function<void(const std::string& version)> setDontInstall; // empty: cleared
    std::function<std::string()> goBack;                            // its outcome text
    std::function<std::string()> cancelGoBack;                      // its outcome text
    std::function<void()> installInOtherArchicads;
};

// The components' own functions, where they offer them.
HomeActions DefaultHomeActions();

// Main thread. Tests put recorders in, and their own status source.
const HomeActions& CurrentHomeActions();
void SetHomeActions(HomeActions actions);
HomeStatus CurrentHomeStatus();
void SetHomeStatusSource(std::function<HomeStatus()> source); // empty: ReadHomeStatus

} // namespace Home
