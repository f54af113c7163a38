// A swap of the installer's job stopped at each of its file-changing steps
// (the process ended there), in the folder the user can write and through the
// administrator step: the folder right after the stop, and after the next run,
// which finishes or undoes what the stopped one left.
#include "tests/updates-road/InstallerJobFixture.hpp"

#include <unistd.h>

namespace RoadTest {
namespace {

enum class Road { User, Administrator };

struct Row {
    Road road;
    InstallKind kind;   // Update: kOld to kNew; GoBack: kNew back to kOld
    bool refuseReplace; // a rename onto the installed copy is refused (a file in use)
    int stopAfter;      // the file-changing step after which the process ends
    const char* afterStop;
    const char* settled; // what the next run says it did; empty: nothing to say
};

class InstallerSwapStopTest : public InstallerJobTest {
protected:
    // The folder in short: the installed copy's version, a new copy, the
    // retired copies, the swap's record (the administrator's log aside).
    std::string Describe(const fs::path& folder)
    {
        const auto shortVersion = [](const std::string& v) { return v == kOld ? "old" : v == kNew ? "new" : "?"; };
        std::vector<std::string> parts;
        std::set<std::string> names = Names(folder);
        names.erase(Installer::AdministratorLogPath("").filename().string());
        // The folder's swap lock outlives a killed holder by its name only (the
        // next holder takes it over).
        names.erase("TALVERO-One.lock");
        if (names.erase("TALVERO-One.apx") != 0)
            parts.push_back(std::string("apx:") + shortVersion(AddOnFileVersion(folder / "TALVERO-One.apx")));
        if (names.erase("TALVERO-One.new") != 0)
            parts.emplace_back("new");
        for (const std::string& v : {kNew, kOld}) {
            if (names.erase(RetiredFileName(v)) != 0)
                parts.push_back(std::string("R:") + shortVersion(v));
        }
        if (names.erase("TALVERO-One.swap") != 0)
            parts.emplace_back("rec");
        parts.insert(parts.end(), names.begin(), names.end());
        std::string out;
        for (const std::string& p : parts)
            out += (out.empty() ? "" : " ") + p;
        return out;
    }

    void Prepare(const fs::path& folder, InstallKind kind)
    {
        for (const std::string& name : Names(folder))
            fs::remove(folder / name);
        if (kind == InstallKind::Update) {
            Put(folder, "TALVERO-One.apx", kOld);
        } else if (kind == InstallKind::GoBack) {
            Put(folder, "TALVERO-One.apx", kNew);
            Put(folder, RetiredFileName(kOld), kOld);
        }
    }

    InstallJob JobFor(const Row& row)
    {
        InstallJob job = Job(row.kind, row.kind == InstallKind::Update ? kNew : kOld);
        job.targets.erase(job.targets.begin() + (row.road == Road::User ? 1 : 0));
        return job;
    }

    // The job with its process (user's road) or the elevated interpreter
    // (administrator's road) ended after the row's step.
    void RunStopped(const Row& row)
    {
        InstallJob job = JobFor(row);
        if (row.road == Road::Administrator) {
            ScopedEnv stop("TALVERO_CMD_STOP_AFTER", std::to_string(row.stopAfter));
            ScopedEnv refuse("TALVERO_CMD_REFUSE_REPLACE",
                             row.refuseReplace ? std::optional<std::string>("1") : std::nullopt);
            RunAsUser(job, "yes");
            EXPECT_THAT(job.log, HasSubstr("Installer: asks for an administrator"));
            EXPECT_THAT(job.log, Not(HasSubstr("TALVERO One: done"))) << "the elevated run was stopped";
            return;
        }
        const std::optional<std::string> outcome = RunAsUserMaybeStopped(job, "yes", [&] {
            SetSwapStepForTesting([stopAfter = row.stopAfter, done = 0](std::string_view) mutable {
                if (++done == stopAfter)
                    ::_exit(0);
            });
            if (row.refuseReplace) {
                SetRenameForTesting([](const fs::path& from, const fs::path& to) {
                    if (to.filename() == "TALVERO-One.apx" && Platform::EntryExists(to))
                        return std::make_error_code(std::errc::permission_denied);
                    return Platform::ReplaceRename(from, to);
                });
            }
        });
        EXPECT_EQ(outcome, std::optional<std::string>("")) << "the job was stopped";
    }
};

TEST_F(InstallerSwapStopTest, TheNextRunFinishesOrUndoesASwapStoppedAtAnyStep)
{
    TALVERO_REQUIRE_ROOT();
    using K = InstallKind;
    const Road U = Road::User;
    const Road A = Road::Administrator;
    const Row rows[] = {
        // A fresh install: the new copy written, then renamed in.
        {U, K::Install, false, 1, "new", ""},
        {U, K::Install, false, 2, "apx:old", ""},
        {A, K::Install, false, 1, "", ""},
        {A, K::Install, false, 2, "new", ""},
        {A, K::Install, false, 3, "apx:old", ""},
        // The user's folder: the new copy written, the installed one kept as
        // retired, then replaced in one rename.
        {U, K::Update, false, 1, "apx:old new", ""},
        {U, K::Update, false, 2, "apx:old new R:old", ""},
        {U, K::Update, false, 3, "apx:new R:old", ""},
        // ... and where that rename is refused: record, rename away, rename in.
        {U, K::Update, true, 1, "apx:old new", ""},
        {U, K::Update, true, 2, "apx:old new R:old", ""},
        {U, K::Update, true, 3, "apx:old new rec", ""},
        {U, K::Update, true, 4, "new R:old rec",
         "Installer: Archicad 27: finished a swap that was stopped: version 1.4.0.0 is installed"},
        {U, K::Update, true, 5, "apx:new R:old rec", ""},
        {U, K::GoBack, false, 1, "apx:new R:new R:old", ""},
        {U, K::GoBack, false, 2, "apx:old R:new", ""},
        {U, K::GoBack, true, 1, "apx:new R:new R:old", ""},
        {U, K::GoBack, true, 2, "apx:new R:old rec", ""},
        {U, K::GoBack, true, 3, "R:new R:old rec",
         "Installer: Archicad 27: undid a swap that was stopped: version 1.4.0.0 is installed again"},
        {U, K::GoBack, true, 4, "apx:old R:new rec", ""},
        // The administrator's folder: the log begun, the build copied in, the
        // installed copy kept as retired, the build moved over it.
        {A, K::Update, false, 1, "apx:old", ""},
        {A, K::Update, false, 2, "apx:old new", ""},
        {A, K::Update, false, 3, "apx:old new R:old", ""},
        {A, K::Update, false, 4, "apx:new R:old", ""},
        // ... and where that move is refused: the retired copy goes again,
        // record, rename away, rename in, record removed.
        {A, K::Update, true, 3, "apx:old new R:old", ""},
        {A, K::Update, true, 4, "apx:old new", ""},
        {A, K::Update, true, 5, "apx:old new rec", ""},
        {A, K::Update, true, 6, "new R:old rec",
         "Installer: as administrator: [28] stopped swap settled with TALVERO-One.new"},
        {A, K::Update, true, 7, "apx:new R:old rec", ""},
        {A, K::Update, true, 8, "apx:new R:old", ""},
        {A, K::GoBack, false, 1, "apx:new R:old", ""},
        {A, K::GoBack, false, 2, "apx:new R:new R:old", ""},
        {A, K::GoBack, false, 3, "apx:old R:new", ""},
        {A, K::GoBack, true, 2, "apx:new R:new R:old", ""},
        {A, K::GoBack, true, 3, "apx:new R:old", ""},
        {A, K::GoBack, true, 4, "apx:new R:old rec", ""},
        {A, K::GoBack, true, 5, "R:new R:old rec",
         "Installer: as administrator: [28] stopped swap settled with TALVERO-One 1.4.0.0.retired"},
        {A, K::GoBack, true, 6, "apx:old R:new rec", ""},
        {A, K::GoBack, true, 7, "apx:old R:new", ""},
    };
    for (const Row& row : rows) {
        const fs::path folder = row.road == Road::User ? writable_ : protected_;
        SCOPED_TRACE(std::string(row.road == U ? "user's " : "administrator's ") +
                     (row.kind == K::Install  ? "install"
                      : row.kind == K::Update ? "update"
                                              : "go back") +
                     (row.refuseReplace ? " refused" : "") + ", stopped after step " + std::to_string(row.stopAfter));
        Prepare(folder, row.kind);
        RunStopped(row);
        EXPECT_EQ(Describe(folder), row.afterStop);

        InstallJob next = JobFor(row);
        RunAsUser(next, "yes");
        ASSERT_EQ(next.error, "") << next.log;
        const bool installedAlready = row.kind == K::Install && std::string(row.afterStop).starts_with("apx");
        EXPECT_EQ(next.targets[0].message,
                  installedAlready ? "Archicad " + std::to_string(next.targets[0].major) + " has a TALVERO One already"
                                   : "")
            << next.log;
        const char* settledFolder = row.kind == K::Install  ? "apx:old"
                                    : row.kind == K::Update ? "apx:new R:old"
                                                            : "apx:old R:new";
        EXPECT_EQ(Describe(folder), settledFolder) << next.log;
        if (*row.settled != '\0') {
            EXPECT_THAT(next.log, HasSubstr(row.settled));
        }
    }
}

} // namespace
} // namespace RoadTest
