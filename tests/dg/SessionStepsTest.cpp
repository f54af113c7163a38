// The palette and dialog commands of session scripts, played against a small
// add-on made of test code: a palette whose button runs a modal dialog.
#include "host/dg/DG.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/SessionScript.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <memory>
#include <unistd.h>

namespace {

using HostSim::kAddOnResModule;
using ::testing::HasSubstr;

// The scripts name items by these numbers: item 2 of the palette opens dialog 102. With grow=v
// only the height of the palette follows a resize, so asking for 500 by 260 at a width of 300 ends
// at 300 by 260.
const char* const kResources = R"(
DIALOG 100
    palette 300 200 "Test" grow=v
    1 user 0 0 40 200
    2 button 50 10 80 24 "Ask"
end
DIALOG 102
    modal 240 120 "Ask"
    1 button 150 90 80 24 "OK"
    2 text 10 10 200 20 "Question" bold
end
)";

// Esc closes this dialog only through the hot key registered here. The observer is attached first,
// and the id that registering returns is kept to tell this key from others in PanelHotkeyPressed.
class AskDialog : public DG::ModalDialog, public DG::PanelObserver {
public:
    AskDialog() : DG::ModalDialog(kAddOnResModule, 102, kAddOnResModule)
    {
        Attach(*this);
        esc_ = RegisterHotKey(DG::Key::Esc);
    }
    ~AskDialog() override { Detach(*this); }
    void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool* processed) override
    {
        if (ev.GetKeyId() == esc_) {
            // Posting asks for the close and returns; Invoke in the palette's ButtonClicked then
            // comes back. Setting `processed` is what the script's transcript shows as "handled".
            PostCloseRequest(DG::ModalResponse::Cancel);
            *processed = true;
        }
    }

private:
    std::int32_t esc_ = 0;
};

// The palette is shown as soon as it is built. Its items are attached before event processing
// begins, and the destructor ends the processing before it detaches them, so no event arrives with
// an observer half connected.
class TestPalette : public DG::Palette, public DG::ButtonItemObserver, public DG::UserItemObserver {
public:
    TestPalette() : DG::Palette(kAddOnResModule, 100, kAddOnResModule, GS::NULLGuid), rail_(*this, 1), ask_(*this, 2)
    {
        ask_.Attach(*this);
        rail_.Attach(*this);
        BeginEventProcessing();
        Show();
    }
    ~TestPalette() override
    {
        EndEventProcessing();
        ask_.Detach(*this);
        rail_.Detach(*this);
    }
    void ButtonClicked(const DG::ButtonClickEvent&) override
    {
        // Invoke returns only when the dialog has closed, so this click stays in progress while
        // the script's next lines act on the open dialog. The answer is stored after that.
        AskDialog dialog;
        answers.push_back(dialog.Invoke());
    }
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override
    {
        clicks.push_back(ev.GetMouseOffset());
        *processed = true;
    }
    std::vector<bool> answers;
    std::vector<DG::Point> clicks;

private:
    DG::UserItem rail_;
    DG::Button ask_;
};

// The table's lambdas capture nothing, so the palette they share lives here: made by `initialize`,
// destroyed by `freeData`.
std::unique_ptr<TestPalette> gPalette;

AddOnExportTable Entries()
{
    AddOnExportTable entries;
    entries.checkEnvironment = [](API_EnvirParams*) { return APIAddon_Normal; };
    entries.registerInterface = [] { return NoError; };
    entries.initialize = [] {
        gPalette = std::make_unique<TestPalette>();
        return NoError;
    };
    entries.freeData = [] {
        gPalette.reset();
        return NoError;
    };
    return entries;
}

class SessionStepsTest : public testing::Test {
protected:
    void SetUp() override
    {
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(HostSim::TheHost().resources.AddText(kResources, "test", &error)) << error;
        // One folder per test: CTest runs the tests side by side.
        out_ = std::filesystem::path(testing::TempDir()) /
               ("talvero-session-steps-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(getpid()));
        // A folder of the same name left from an earlier run would let old snapshots pass for new
        // ones.
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(out_);
        HostSim::ResetHost();
    }
    // Plays `text`; the transcript comes back, the failures in `failures`.
    bool Play(const std::string& text, std::vector<std::string>* transcript, std::vector<std::string>* failures)
    {
        std::string error;
        const auto script = HostSim::SessionScript::Parse(text, &error);
        EXPECT_TRUE(script) << error;
        if (!script)
            return false;
        // Each call builds a player of its own with a fresh entry table, so a test can play
        // several scripts one after another. The transcript and failures are handed out also when
        // the play failed, since the tests read the reasons there; they replace what the previous
        // call left.
        HostSim::SessionPlayer player(Entries(), out_ / "events.log");
        player.SetOutputFolder(out_);
        const bool played = player.Play(*script);
        *transcript = player.Transcript();
        *failures = player.Failures();
        return played;
    }
    std::filesystem::path out_;
};

TEST_F(SessionStepsTest, StepsActOnTheOpenDialogUntilItCloses)
{
    std::vector<std::string> transcript;
    std::vector<std::string> failures;
    // The click on palette item 2 opens the modal dialog, and the lines up to Esc run while it is
    // open. Only then can the palette be docked, floated and resized. Docking sets both sides to
    // 45 by 400; after floating, the resize changes the height alone.
    const bool played = Play("start\n"
                             "mouse palette 1 20 30\n"
                             "click palette 2\n"
                             "expect-panel dialog title Ask\n"
                             "snapshot ask\n"
                             "expect-item dialog 2 text Question\n"
                             "key dialog Esc\n"
                             "expect-panel dialog closed\n"
                             "theme dark\n"
                             "dock 45 400\n"
                             "expect-panel palette docked\n"
                             "expect-panel palette size 45 400\n"
                             "float 300 200\n"
                             "resize 500 260\n"
                             "expect-panel palette size 300 260\n",
                             &transcript, &failures);
    EXPECT_TRUE(played) << testing::PrintToString(failures);
    // One snapshot gives a picture for each open panel, named after the snapshot and the panel,
    // with the sizes from the resources.
    EXPECT_THAT(testing::PrintToString(transcript),
                HasSubstr("snapshot ask -> ask-palette.png (300x200 pt), ask-dialog.png (240x120 pt)"));
    EXPECT_THAT(testing::PrintToString(transcript), HasSubstr("key dialog Esc -> handled"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out_ / "ask-palette.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out_ / "ask-dialog.png"));
    EXPECT_FALSE(HostSim::TheHost().UserFailures().size() > 0);
}

TEST_F(SessionStepsTest, ADialogLeftOpenAtTheEndIsCancelledAndFailsTheRun)
{
    std::vector<std::string> transcript;
    std::vector<std::string> failures;
    EXPECT_FALSE(Play("click palette 2\n", &transcript, &failures));
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "line 1: the dialog \"Ask\" (dialog 102) was still open with nothing more to do; cancelled");

    // Here the script goes on after the click, but `stop` comes while the dialog is open and
    // fails. The third script opens no dialog at all, so its target is missing.
    EXPECT_FALSE(Play("click palette 2\nstop\nkey dialog Esc\n", &transcript, &failures));
    EXPECT_THAT(testing::PrintToString(failures), HasSubstr("stop: a modal dialog is still open"));
    EXPECT_FALSE(Play("click dialog 1\n", &transcript, &failures));
    EXPECT_THAT(testing::PrintToString(failures), HasSubstr("no modal dialog is open"));
}

TEST(SessionStepsParse, BadArgumentsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"click window 2\n", "line 1: click: the target is palette, page or dialog"},
        {"snapshot ../x\n", "line 1: a snapshot name has only letters"},
        {"key dialog Escape\n", "line 1: unknown key Escape"},
        {"theme blue\n", "line 1: theme takes dark or light"},
        {"dock 0 10\n", "line 1: dock needs a width and a height"},
        {"expect-item page 1 shiny\n", "line 1: expect-item: unknown property shiny"},
        {"row dialog 14 one 1\n", "line 1: row needs two numbers"},
        {"row dialog 14 1\n", "line 1: "},
        {"hover dialog 37 -1 5\n", "line 1: hover needs two numbers"},
        {"leave dialog\n", "line 1: "},
        {"expect-tooltip window 3\n", "line 1: expect-tooltip: the target is palette, page or dialog"},
        {"expect-drawn dialog 0 Ready\n", "line 1: expect-drawn: the item index is a number from 1"},
    };
    for (const Case& c : cases) {
        // A fresh text for each case keeps the message of the case before from satisfying the
        // check.
        std::string error;
        EXPECT_FALSE(HostSim::SessionScript::Parse(c.text, &error));
        EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
    }
}

} // namespace
