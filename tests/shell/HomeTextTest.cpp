// Home's Updates texts and buttons from every state the status records hold.
#include "home/HomeText.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

namespace {

using Home::HomeStatus;
using Home::InstallerJobKind;
using Updates::Installer::InstallerState;
using Updates::UpdateCheck::UpdateCheckState;
using Updates::UpdateDownload::DownloadStatusType;

// Feeds hand-made status records to Home's text and button functions and compares the answers word
// for word. A table entry holds a function that starts from Base or Newer and changes a few
// fields; the test body calls it and passes the record to Home::UpdatesText or
// Home::DecideHomeButtons. The time line is tested apart, by walking one record through the check
// states with a fixed "now". No palette is opened, and the cases share nothing but the constants
// and the two helpers.
const std::string kHeader = "TALVERO One 1.2.0.0 \xC2\xB7 Archicad 30\n";

// The plainest status: a running version and otherwise the record's own defaults, which read as
// "Not checked for updates yet." The version has to stay the one in kHeader, since the text cases
// compare against that header.
HomeStatus Base()
{
    HomeStatus status;
    status.runningVersion = "1.2.0.0";
    return status;
}

// An answer that offers 1.3.0.0, the download at `type`.
HomeStatus Newer(DownloadStatusType type)
{
    // updatesBySelf keeps its default here, so a Staged record reads as waiting for an
    // administrator until a case sets that flag. The "staged" cases below rely on this.
    HomeStatus status = Base();
    status.checkState = UpdateCheckState::Checked;
    status.hasAnswer = true;
    status.newerAvailable = true;
    status.latest = "1.3.0.0";
    status.downloadVersion = "1.3.0.0";
    status.downloadType = type;
    return status;
}

// The fields are filled by position in the table, so their order matters. The status is a
// function, not a value, so a record is built when its test runs and no case can alter the record
// of another.
struct TextCase {
    const char* what;
    std::function<HomeStatus()> status;
    std::string text; // after the header
};

// Needs no members: TestWithParam supplies GetParam(), and the instantiation below runs the body
// once for each table entry.
class UpdatesTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(UpdatesTextTest, ReadsAsWritten)
{
    // The whole text is compared, header included, so an extra or missing line, space or full stop
    // fails the case.
    EXPECT_EQ(Home::UpdatesText(GetParam().status()), kHeader + GetParam().text);
}

// Typographic marks are written as UTF-8 bytes. A hex escape takes in all hex digits that follow
// it, so text starting with 0-9 or a-f right after one must go in a separate literal; "\x99t" and
// "\x99s" are fine because t and s are no hex digits.
const TextCase kTextCases[] = {
    {"not checked", Base, "Not checked for updates yet."},
    {"checking",
     [] {
         HomeStatus s = Base();
         s.checkState = UpdateCheckState::Checking;
         return s;
     },
     "Checking for updates\xE2\x80\xA6"},
    {"failed",
     [] {
         HomeStatus s = Base();
         s.checkState = UpdateCheckState::Failed;
         return s;
     },
     "Couldn\xE2\x80\x99t check for updates."},
    {"up to date",
     [] {
         HomeStatus s = Base();
         s.checkState = UpdateCheckState::Checked;
         s.hasAnswer = true;
         return s;
     },
     "Up to date."},
    {"available", [] { return Newer(DownloadStatusType::None); }, "Version 1.3.0.0 is available."},
    {"not here",
     [] {
         HomeStatus s = Newer(DownloadStatusType::NotHere);
         // The message has no full stop of its own; the expected text shows one added after it.
         s.downloadMessage = "the Add-Ons folder is on a network drive";
         return s;
     },
     "Version 1.3.0.0 is available. TALVERO One can\xE2\x80\x99t update itself here: the Add-Ons folder is on a "
     "network drive."},
    {"downloading", [] { return Newer(DownloadStatusType::Downloading); }, "Downloading version 1.3.0.0\xE2\x80\xA6"},
    {"staged, by itself",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         // This flag alone turns the staged text from "needs an administrator's permission" into
         // "installs when you quit Archicad".
         s.updatesBySelf = true;
         return s;
     },
     "Version 1.3.0.0 installs when you quit Archicad."},
    {"staged for an administrator, two Archicads behind",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         // Two versions bring the "together" sentence. The next case lists only 30, the Archicad
         // named in the header, and the sentence goes away.
         s.archicadsToUpdate = {29, 30};
         return s;
     },
     "Version 1.3.0.0 is ready. Installing it needs an administrator\xE2\x80\x99s permission. Install Now updates "
     "Archicad 29 and 30 together."},
    {"staged for an administrator, only this one behind",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         s.archicadsToUpdate = {30};
         return s;
     },
     "Version 1.3.0.0 is ready. Installing it needs an administrator\xE2\x80\x99s permission."},
    {"download failed",
     [] {
         HomeStatus s = Newer(DownloadStatusType::DownloadFailed);
         // The reason lands in the middle of the text, between "Its download failed: " and the
         // sentence about the next try.
         s.downloadMessage = "the zip has the wrong size";
         return s;
     },
     "Version 1.3.0.0 is available. Its download failed: the zip has the wrong size. It tries again at the next "
     "check."},
    {"Don't Install chosen", [] { return Newer(DownloadStatusType::Declined); },
     "Version 1.3.0.0 is available. You chose not to install it."},
    {"withdrawn, by itself",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         s.updatesBySelf = true;
         // With updatesBySelf set, the withdrawal is worded as an update that can't be skipped;
         // the next case leaves the flag out and gets a request to install instead. The version in
         // brackets is runningVersion.
         s.thisVersionWithdrawn = true;
         return s;
     },
     "Version 1.3.0.0 installs when you quit Archicad. The version you have (1.2.0.0) was withdrawn, so this update "
     "can\xE2\x80\x99t be skipped."},
    {"withdrawn, for an administrator",
     [] {
         HomeStatus s = Newer(DownloadStatusType::None);
         s.thisVersionWithdrawn = true;
         return s;
     },
     "Version 1.3.0.0 is available. The version you have (1.2.0.0) was withdrawn: please install this update."},
    {"Go Back waits",
     [] {
         HomeStatus s = Newer(DownloadStatusType::None);
         s.goBackVersion = "1.1.0.0";
         return s;
     },
     "Version 1.1.0.0 comes back when you quit Archicad."},
    {"a newer file installed",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         s.installedVersion = "1.3.0.0";
         return s;
     },
     "Version 1.3.0.0 is installed. It starts the next time you start Archicad."},
    {"an older file back",
     [] {
         HomeStatus s = Base();
         s.installedVersion = "1.1.0.0";
         return s;
     },
     "Version 1.1.0.0 is back. It starts the next time you start Archicad."},
    {"updated at the last quit",
     [] {
         HomeStatus s = Base();
         s.swapFresh = s.swapOk = true;
         s.swapFrom = "1.1.0.0";
         s.swapTo = "1.2.0.0";
         return s;
     },
     "Updated to 1.2.0.0 (from 1.1.0.0).\nNot checked for updates yet."},
    {"went back at the last quit",
     [] {
         HomeStatus s = Base();
         s.swapFresh = s.swapOk = true;
         s.swapFrom = "1.3.0.0";
         s.swapTo = "1.2.0.0";
         return s;
     },
     "Went back to 1.2.0.0 (from 1.3.0.0).\nNot checked for updates yet."},
    {"a swap to a version that doesn't run",
     [] {
         HomeStatus s = Base();
         s.swapFresh = s.swapOk = true;
         s.swapFrom = "1.1.0.0";
         s.swapTo = "1.3.0.0";
         return s;
     },
     "Not checked for updates yet."},
    {"a failed swap",
     [] {
         HomeStatus s = Base();
         // swapOk stays unset, which selects the failure note. Here swapTo differs from the
         // running version and the note still shows, unlike after a successful swap.
         s.swapFresh = true;
         s.swapTo = "1.3.0.0";
         s.swapError = "the file is in use";
         return s;
     },
     "Version 1.3.0.0 could not be installed: the file is in use.\nNot checked for updates yet."},
    {"installing the update",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         // A running update job replaces the staged text instead of adding a line to it.
         s.installerState = InstallerState::Running;
         s.installerKind = InstallerJobKind::Update;
         s.installerVersion = "1.3.0.0";
         return s;
     },
     "Installing version 1.3.0.0\xE2\x80\xA6"},
    {"waiting for a fresh check to install",
     [] {
         HomeStatus s = Base();
         // No installerVersion is set, so the text can't name one and says it is looking for the
         // newest. The line about Archicads without the add-on still follows.
         s.installerState = InstallerState::Running;
         s.installerKind = InstallerJobKind::Update;
         s.archicadsWithoutAddOn = {28};
         return s;
     },
     "Looking for the newest version\xE2\x80\xA6\nNot in Archicad 28 on this computer yet."},
    {"going back",
     [] {
         HomeStatus s = Base();
         s.installerState = InstallerState::Running;
         s.installerKind = InstallerJobKind::GoBack;
         s.installerVersion = "1.1.0.0";
         return s;
     },
     "Going back to version 1.1.0.0\xE2\x80\xA6"},
    {"the update not installed",
     [] {
         HomeStatus s = Newer(DownloadStatusType::Staged);
         // Unlike Running, NotNow keeps the staged text and puts the outcome on a line below it.
         s.installerState = InstallerState::NotNow;
         s.installerKind = InstallerJobKind::Update;
         s.installerVersion = "1.3.0.0";
         s.installerMessage = "the administrator said no";
         return s;
     },
     "Version 1.3.0.0 is ready. Installing it needs an administrator\xE2\x80\x99s permission.\nVersion 1.3.0.0 was "
     "not installed: the administrator said no."},
    {"the update done here and elsewhere",
     [] {
         HomeStatus s = Base();
         s.installedVersion = "1.3.0.0";
         s.installerState = InstallerState::Done;
         s.installerKind = InstallerJobKind::Update;
         // 30 is this Archicad, already covered by the first sentence, so only 28 is left for
         // "Also updated in". The message then gives the reason for the one that was missed.
         s.installerVersionsDone = {28, 30};
         s.installerMessage = "Archicad 29 is running";
         return s;
     },
     "Version 1.3.0.0 is installed. It starts the next time you start Archicad.\nAlso updated in Archicad 28.\nNot "
     "everywhere: Archicad 29 is running."},
    {"couldn't go back",
     [] {
         HomeStatus s = Base();
         s.installerState = InstallerState::NotNow;
         s.installerKind = InstallerJobKind::GoBack;
         s.installerVersion = "1.1.0.0";
         s.installerMessage = "no copy of it";
         return s;
     },
     "Not checked for updates yet.\nCouldn\xE2\x80\x99t go back to version 1.1.0.0: no copy of it."},
    {"installing in the other Archicads",
     [] {
         HomeStatus s = Base();
         // installerKind is left at its default here and in the next two cases, which stands for
         // installing in the other Archicads. The versions named come from archicadsWithoutAddOn,
         // and the "Not in Archicad" line stays away while the job runs.
         s.installerState = InstallerState::Running;
         s.installerVersion = "1.2.0.0";
         s.archicadsWithoutAddOn = {27, 28, 29};
         return s;
     },
     "Not checked for updates yet.\nInstalling version 1.2.0.0 in Archicad 27, 28 and 29\xE2\x80\xA6"},
    {"installed in the other Archicads",
     [] {
         HomeStatus s = Base();
         s.installerState = InstallerState::Done;
         // Partly done: 28 is reported as installed, the message explains 27, and 27 also remains
         // in the "not yet" line because it is still in archicadsWithoutAddOn.
         s.installerVersionsDone = {28};
         s.installerMessage = "Archicad 27 refused";
         s.archicadsWithoutAddOn = {27};
         return s;
     },
     "Not checked for updates yet.\nInstalled in Archicad 28: it loads when you start it. Not everywhere: Archicad "
     "27 refused.\nNot in Archicad 27 on this computer yet."},
    {"couldn't install in the other Archicads",
     [] {
         HomeStatus s = Base();
         s.installerState = InstallerState::NotNow;
         s.installerMessage = "the download failed";
         return s;
     },
     "Not checked for updates yet.\nCouldn\xE2\x80\x99t install it in the other Archicads: the download failed."},
};

// GoogleTest wants test names that are not empty, not repeated and free of spaces and punctuation,
// so the label is reduced to letters and digits: "staged, by itself" becomes "stagedbyitself". Two
// labels that differ only in punctuation or spaces would clash.
INSTANTIATE_TEST_SUITE_P(States, UpdatesTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& param) {
                             std::string name;
                             for (char c : std::string(param.param.what))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name.push_back(c);
                             return name;
                         });

TEST(UpdateCheckLineTest, ShowsTheTimeOnTheDayOfTheCheckAndTheDateLater)
{
    // The expected clock time and date hold in UTC only; tzset makes the C library take up the
    // changed TZ.
    TestSupport::ScopedEnv tz("TZ", "UTC");
    tzset();
    HomeStatus status = Base();
    // A "now" of 0 will do as long as the line shows no time.
    EXPECT_EQ(Home::UpdateCheckLine(status, 0), "not checked");
    status.checkState = UpdateCheckState::Failed;
    EXPECT_EQ(Home::UpdateCheckLine(status, 0), "can\xE2\x80\x99t check");
    status.checkState = UpdateCheckState::Checked;
    status.hasAnswer = true;
    status.checkedAt = 1772528700; // 2026-03-03 09:05 UTC
    // An hour later is 10:05 on the same day, so the time is shown. A full day later is 4 March,
    // so the line below expects the date of the check instead.
    EXPECT_EQ(Home::UpdateCheckLine(status, 1772528700 + 3600), "checked 09:05");
    EXPECT_EQ(Home::UpdateCheckLine(status, 1772528700 + 86400), "checked 3 Mar");
    // checkedAt and hasAnswer are still set from the steps above, yet a check in progress hides
    // the earlier time.
    status.checkState = UpdateCheckState::Checking;
    EXPECT_EQ(Home::UpdateCheckLine(status, 1772528700), "checking\xE2\x80\xA6");
}

// An expected text also says whether the button shows, so one string per button covers both facts.
struct ButtonsCase {
    const char* what;
    std::function<HomeStatus()> status;
    // Shown texts, in the order Download, Install choice, Go Back, Install in others; "" for hidden.
    std::string download, installChoice, goBack, installOthers;
};

TEST(HomeButtonsTest, ShowWhatTheStatusAllows)
{
    const ButtonsCase cases[] = {
        {"not checked", Base, "", "", "", ""},
        {"available", [] { return Newer(DownloadStatusType::None); }, "Download TALVERO One 1.3.0.0\xE2\x80\xA6", "",
         "", ""},
        {"downloading", [] { return Newer(DownloadStatusType::Downloading); }, "", "", "", ""},
        {"staged by itself",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Staged);
             s.updatesBySelf = true;
             return s;
         },
         "", "Don\xE2\x80\x99t Install", "", ""},
        {"declined",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Declined);
             s.updatesBySelf = true;
             return s;
         },
         "", "Install When I Quit", "", ""},
        {"staged for an administrator", [] { return Newer(DownloadStatusType::Staged); }, "", "Install Now", "", ""},
        {"the administrator said not now",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Staged);
             // After a refusal, Download appears next to Install Now; the staged case just above
             // has Install Now alone.
             s.installerState = InstallerState::NotNow;
             s.installerKind = InstallerJobKind::Update;
             return s;
         },
         "Download TALVERO One 1.3.0.0\xE2\x80\xA6", "Install Now", "", ""},
        {"installer running",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Staged);
             s.updatesBySelf = true;
             // The record offers a Go Back and has an Archicad without the add-on, but a running
             // installer hides both buttons. The choice about installing at quit stays.
             s.installerState = InstallerState::Running;
             s.goBackCandidate = "1.1.0.0";
             s.archicadsWithoutAddOn = {29};
             return s;
         },
         "", "Don\xE2\x80\x99t Install", "", ""},
        {"Go Back offered",
         [] {
             HomeStatus s = Base();
             s.goBackCandidate = "1.1.0.0";
             s.archicadsWithoutAddOn = {28, 29};
             return s;
         },
         "", "", "Go Back to 1.1.0.0", "Install in Archicad 28 and 29"},
        {"Go Back waits",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Staged);
             s.updatesBySelf = true;
             // The Go Back button turns into its own cancel, and the install choice is hidden
             // although the download is staged.
             s.goBackVersion = "1.1.0.0";
             return s;
         },
         "", "", "Cancel Go Back", ""},
        {"withdrawn",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Staged);
             s.updatesBySelf = true;
             // An update that can't be skipped offers no "Don't Install".
             s.thisVersionWithdrawn = true;
             return s;
         },
         "", "", "", ""},
        {"the installed file differs",
         [] {
             HomeStatus s = Newer(DownloadStatusType::Staged);
             // With another version already in place for the next start, none of the four buttons
             // shows, staged download or not.
             s.installedVersion = "1.3.0.0";
             return s;
         },
         "", "", "", ""},
    };
    for (const ButtonsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Home::HomeButtons b = Home::DecideHomeButtons(c.status());
        // A hidden button counts as "" whatever its text field holds, so only shown texts are
        // compared.
        EXPECT_EQ(b.showDownload ? b.downloadText : "", c.download);
        EXPECT_EQ(b.showInstallChoice ? b.installChoiceText : "", c.installChoice);
        EXPECT_EQ(b.showGoBack ? b.goBackText : "", c.goBack);
        EXPECT_EQ(b.showInstallOthers ? b.installOthersText : "", c.installOthers);
    }
}

TEST(HomeButtonsTest, JoinsArchicadVersions)
{
    // An empty list gives an empty string, without the word "Archicad". "and" goes before the last
    // number only, with commas between the earlier ones.
    EXPECT_EQ(Home::JoinArchicadVersions({}), "");
    EXPECT_EQ(Home::JoinArchicadVersions({27}), "Archicad 27");
    EXPECT_EQ(Home::JoinArchicadVersions({27, 28}), "Archicad 27 and 28");
    EXPECT_EQ(Home::JoinArchicadVersions({27, 28, 29}), "Archicad 27, 28 and 29");
}

} // namespace
