// The Generate Documents and Re-sync Documents dialogs in the stand-in host,
// driven as a user would: templates added through the file chooser, projects
// ticked, folders chosen from the pop-ups and the folder browser, patterns
// typed; after every change the message line, the main button's text and
// whether it can be pressed; the choices in settings.json and back when the
// dialog opens again; the Re-sync list of a folder tree and the batch run in
// place and as copies with what the dialog handed over.
#include "StandInFolders.hpp"

#include "brevane/BatchCommands.hpp"
#include "brevane/FileNamePattern.hpp"
#include "brevane/GenerateDialog.hpp"
#include "brevane/ResyncDialog.hpp"
#include "brevane/Settings.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/ProcessWindow.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "platform/FileAttributes.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/ModalSteps.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace DocTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The multiplication sign in UTF-8. The dialogs' texts are converted to UTF-8 before they are
// compared, so the expected ones are spelled in the same bytes.
constexpr const char* kTimes = "\xC3\x97";
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The number is given twice on purpose: as the project's own number and as the field "Project
// Number", which patterns and templates can name.
BRV::WorkbookProject Project(const std::string& title, const std::string& number, const std::string& client)
{
    return {title, number, {{"Project Number", number}, {"Client", client}}};
}

// A workbook that was read without error. The place of a project in `projects` is its column
// index, and `fieldNames` decides which {{Field Name}} tokens a pattern may use: "Budget" isn't
// among them and is refused.
BRV::WorkbookProjects Workbook(std::vector<BRV::WorkbookProject> projects)
{
    BRV::WorkbookProjects w;
    w.ok = true;
    w.projects = std::move(projects);
    w.fieldNames = {"Project Number", "Client"};
    w.numberLabel = "Project Number";
    return w;
}

// Runs the dialogs on a scratch folder with `templates` and `out` in it, against the real
// resources and the real settings code. The settings are a process-wide instance that the dialogs
// read, so a test prepares them before Run and checks afterwards what reached settings.json.
class DialogsTest : public StandInFolders {
protected:
    TestSupport::ScratchEventLog log;
    // settings.json is kept below APPDATA, so pointing that at the scratch folder keeps the tests
    // away from the user's own settings. The base class holds `dir`, so it exists by the time this
    // member is initialised.
    TestSupport::ScopedEnv appData{"APPDATA", (dir.Path() / "AppData").string()};
    // North, South and East have the column indexes 0, 1 and 2 and stand in rows 1, 2 and 3 of the
    // projects list.
    BRV::WorkbookProjects workbook = Workbook(
        {Project("North", "N-1", "Nord AG"), Project("South", "S-2", "Sud GmbH"), Project("East", "E-3", "Ost KG")});

    void SetUp() override
    {
        fs::create_directories(dir / "AppData");
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "out");
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(HostSim::TheHost().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
        // The instance outlives a test, so it is put back to its defaults here and again in
        // TearDown; otherwise the templates and folders of one test would show up in the next
        // one's dialog.
        BRV::BRVSettings::Instance() = BRV::BRVSettings();
    }
    void TearDown() override
    {
        // The steps refer to locals of the test that ran them, so no script may stay behind for a
        // dialog of a later test.
        HostSim::TheHost().modalUser = {};
        HostApi::SetHostTable(nullptr);
        BRV::BRVSettings::Instance() = BRV::BRVSettings();
    }

    // Writes a small Word template whose body and footer hold tokens, and returns its path. Its
    // text depends on Client and Project Number, so a document made from it goes out of date when
    // one of them changes in the workbook.
    std::string Template(const std::string& name)
    {
        const fs::path path = dir / "templates" / name;
        EXPECT_TRUE(WriteZip(path, TemplateEntries({"Dear {{Client}},", "Project {{Project Number}}."}, "Head",
                                                   "Foot {{Project Number}}")));
        return path.string();
    }
    std::string Out() const { return (dir / "out").string(); }

    // The settings as settings.json holds them now.
    static BRV::BRVSettings Saved()
    {
        // Loads into a new object instead of looking at Instance(), so a test sees what was
        // written to disk and not just what is in memory.
        BRV::BRVSettings s;
        EXPECT_TRUE(BRV::BRVSettings::Load(s));
        return s;
    }

    template <typename Dialog>
    using Step = std::function<void(Dialog&)>;

    // Runs the dialog with `steps`, one a turn of its modal loop; a dialog
    // still open after the last is cancelled. True when it was accepted.
    template <typename Dialog, typename Input,
              typename Result = std::remove_cvref_t<decltype(std::declval<Dialog&>().result())>>
    static bool Run(const Input& input, std::vector<Step<Dialog>> steps, Result* setup = nullptr)
    {
        // The dialog takes its starting state from the input and from the settings instance, so
        // both have to be ready before this line.
        Dialog dialog(input);
        const bool accepted = TestSupport::PlayModalSteps(dialog, steps);
        // The result is copied while the dialog still exists, also after a cancel; callers that
        // only look at the dialog in their steps pass no `setup`.
        if (setup != nullptr)
            *setup = dialog.result();
        return accepted;
    }

    static DGHost::ItemState& At(DG::Panel& d, std::int16_t item) { return *DGHost::FindItem(d, item); }
    static std::string Text(DG::Panel& d, std::int16_t item) { return At(d, item).text.ToUtf8(); }
    static std::vector<std::string> Entries(DG::Panel& d, std::int16_t item)
    {
        std::vector<std::string> out;
        for (const GS::UniString& e : At(d, item).entries)
            out.push_back(e.ToUtf8());
        return out;
    }
    // Rows and fields count from 1, as in the calls that click them, and are shifted for the
    // vectors. at() throws on a row that isn't there, which fails the test instead of reading past
    // the end.
    static std::string Cell(DG::Panel& d, std::int16_t item, std::size_t row, std::size_t field)
    {
        return At(d, item).rows.at(row - 1).texts.at(field - 1).ToUtf8();
    }
    static std::int16_t CellIcon(DG::Panel& d, std::int16_t item, std::size_t row, std::size_t field)
    {
        return At(d, item).rows.at(row - 1).icons.at(field - 1).GetId();
    }
    // The first header item belongs to the tick column, so its icon sums up the ticks of the rows.
    static std::int16_t HeaderIcon(DG::Panel& d, std::int16_t item)
    {
        return HeaderItems(At(d, item)).at(0).headerIcon.GetId();
    }
};

// What a Generate dialog shows: the message, its type, the main button.
struct GenerateShows {
    std::string message;
    // In these tests 0 is a plain message, 2 one that points out something such as files to be
    // skipped or a list cut short, and 3 an error that keeps the main button disabled.
    std::int32_t type;
    // The text can lag behind the message: after a fault in the pattern it still has the count of
    // the last good plan.
    std::string button;
    bool enabled;
};

void ExpectShows(BRV::GenerateDialog& d, const GenerateShows& s, const std::string& where)
{
    EXPECT_EQ(d.MessageText(), s.message) << where;
    EXPECT_EQ(d.MessageType(), s.type) << where;
    EXPECT_EQ(DGHost::FindItem(d, BRV::kGenerateButton)->text.ToUtf8(), s.button) << where;
    EXPECT_EQ(DGHost::FindItem(d, BRV::kGenerateButton)->enabled, s.enabled) << where;
}

// One change of the Generate dialog, what it shows after it and the example
// file name.
struct GenerateStep {
    // Names the step in failure messages.
    const char* what;
    std::function<void(BRV::GenerateDialog&)> change;
    GenerateShows shows;
    // Only the part after "Example: "; a dash stands for no example, as when nothing is ticked or
    // the pattern has a fault.
    const char* example;
};

// From nothing chosen to a run: the folder `out`, the templates `letter` and
// `offer` added, projects and templates ticked, the pattern typed.
std::vector<GenerateStep> GenerateSteps(const std::string& letter, const std::string& offer, const std::string& out)
{
    using D = BRV::GenerateDialog;
    const auto click = [](std::int16_t item) { return [item](D& d) { EXPECT_EQ(DGHost::Click(d, item), ""); }; };
    // Field 1 is the tick column, and a click turns the tick over: the same helper ticks North and
    // unticks Offer.
    const auto tick = [](std::int16_t list, std::int16_t row) {
        return [list, row](D& d) { EXPECT_EQ(DGHost::ClickRowField(d, list, row, 1), ""); };
    };
    // Typing replaces the whole text of the field, so each pattern stands alone and isn't added to
    // the one before.
    const auto type = [](const std::string& text) {
        return [text](D& d) { EXPECT_EQ(DGHost::TypeText(d, BRV::kPattern, text), ""); };
    };
    const std::string add = std::string("Add the templates to fill with Add Templates") + kEllipsis;
    // The steps build on each other in one dialog, so what one expects follows from those before
    // it. A step added, removed or moved changes the counts and the example names further down.
    return {
        {"nothing chosen", [](D&) {}, {"Choose the folder for the documents.", 0, "Generate Documents", false}, "—"},
        {"a folder chosen",
         [=](D& d) {
             // Choosing the entry opens the folder browser at once, so the answer has to be
             // waiting. The command is entry 3 here, after "No folder" and the separator.
             HostSim::TheHost().QueueAnswer("folder", out);
             EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kFolderPopUp, 3), "");
         },
         {add, 0, "Generate Documents", false},
         "—"},
        {"two templates added",
         [=](D& d) {
             // Both files come from one run of the chooser and arrive ticked, which is why ticking
             // North alone in the next step already gives 2 templates and 2 documents.
             HostSim::TheHost().QueueAnswer("file", letter + " | " + offer);
             click(BRV::kAddTemplates)(d);
         },
         {"Tick at least one template and one project.", 0, "Generate Documents", false},
         "—"},
        {"North ticked",
         tick(BRV::kProjectsList, 1),
         {std::string("2 templates ") + kTimes + " 1 project = 2 documents.", 0, "Generate 2 Documents", true},
         "North - Letter.docx"},
        {"Offer unticked",
         tick(BRV::kTemplatesList, 2),
         {std::string("1 template ") + kTimes + " 1 project = 1 document.", 0, "Generate 1 Document", true},
         "North - Letter.docx"},
        {"South ticked too",
         tick(BRV::kProjectsList, 2),
         {std::string("1 template ") + kTimes + " 2 projects = 2 documents.", 0, "Generate 2 Documents", true},
         "North - Letter.docx"},
        {"a pattern without {project}",
         type("{template}"),
         {"Add {project} to the file names: \xE2\x80\x9CLetter.docx\xE2\x80\x9D would be the name for several "
          "projects.",
          3, "Generate 2 Documents", false},
         "—"},
        {"an unknown token",
         type("{project} {nope}"),
         {"\xE2\x80\x9C{nope}\xE2\x80\x9D isn't a token. Use {project}, {template}, {date} or {{Field Name}}.", 3,
          "Generate 2 Documents", false},
         "—"},
        {"an unknown field",
         type("{project} {{Budget}}"),
         {"The workbook has no field \xE2\x80\x9C"
          "Budget\xE2\x80\x9D.",
          3, "Generate 2 Documents", false},
         "—"},
        {"an empty pattern",
         type(""),
         {"Enter a pattern for the file names, for example {project} - {template}.", 3, "Generate 2 Documents", false},
         "—"},
        {"a field in the pattern",
         type("{{Client}} - {template}"),
         {std::string("1 template ") + kTimes + " 2 projects = 2 documents.", 0, "Generate 2 Documents", true},
         "Nord AG - Letter.docx"},
        {"the header ticks every project",
         [](D& d) { EXPECT_EQ(DGHost::ClickHeader(d, BRV::kProjectsList, 1), ""); },
         {std::string("1 template ") + kTimes + " 3 projects = 3 documents.", 0, "Generate 3 Documents", true},
         "Nord AG - Letter.docx"},
        {"and unticks them all",
         [](D& d) { EXPECT_EQ(DGHost::ClickHeader(d, BRV::kProjectsList, 1), ""); },
         {"Tick at least one template and one project.", 0, "Generate Documents", false},
         "—"},
        {"Select All",
         click(BRV::kSelectAll),
         {std::string("1 template ") + kTimes + " 3 projects = 3 documents.", 0, "Generate 3 Documents", true},
         "Nord AG - Letter.docx"},
        {"subfolders",
         click(BRV::kSubfolders),
         {std::string("1 template ") + kTimes + " 3 projects = 3 documents.", 0, "Generate 3 Documents", true},
         "North/Nord AG - Letter.docx"},
        {"Letter removed",
         [](D& d) {
             // Remove acts on the selected row, so Letter is selected first. Offer then moves up
             // to row 1; it was unticked earlier, so no template is ticked until the last step.
             EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kTemplatesList, 1), "");
             EXPECT_EQ(DGHost::Click(d, BRV::kRemoveTemplate), "");
         },
         {"Tick at least one template and one project.", 0, "Generate Documents", false},
         "—"},
        {"Offer ticked again",
         tick(BRV::kTemplatesList, 1),
         {std::string("1 template ") + kTimes + " 3 projects = 3 documents.", 0, "Generate 3 Documents", true},
         "North/Nord AG - Offer.docx"},
    };
}

// Plays one dialog from its first look through all the steps to the press of Generate, then checks
// both outcomes: the setup handed to the caller and the settings on disk.
TEST_F(DialogsTest, GenerateFromEmptyToARunPlansAfterEveryChange)
{
    const std::string letter = Template("Letter.dotx");
    const std::string offer = Template("Offer.dotx");
    // The empty list means that no column belongs to the open project, and -1 that no column is
    // chosen, so the dialog starts without a ticked project. The workbook goes in as a pointer and
    // must outlive the dialog.
    BRV::GenerateDialogInput input{GS::UniString::FromUtf8((dir / "Projects.xlsx").string()), &workbook, {}, -1};
    using D = BRV::GenerateDialog;
    const std::vector<GenerateStep> steps = GenerateSteps(letter, offer, Out());
    std::vector<Step<D>> run;
    // Each step keeps a reference to its element, so `steps` has to stay alive and unchanged until
    // Run has returned.
    for (const auto& s : steps)
        run.push_back([&s](D& d) {
            s.change(d);
            ExpectShows(d, s.shows, s.what);
            EXPECT_EQ(Text(d, BRV::kExample), std::string("Example: ") + s.example) << s.what;
        });
    // Before anything: the pop-ups, the tokens line and the disabled buttons.
    run.insert(run.begin(), [&](D& d) {
        EXPECT_THAT(Entries(d, BRV::kFolderPopUp),
                    ElementsAre("No folder", "", std::string("Choose Folder") + kEllipsis));
        // The order matters to the other tests, which choose a policy by its entry: 1 skips, 2
        // replaces, 3 adds a number.
        EXPECT_THAT(Entries(d, BRV::kExistingPopUp),
                    ElementsAre("Skip them", "Replace, keep a backup", "Add a number"));
        EXPECT_EQ(Text(d, BRV::kTokens),
                  "Tokens: {project}  {template}  {date}, and any Excel field as {{Field Name}}");
        EXPECT_EQ(Text(d, BRV::kPattern), "{project} - {template}");
        EXPECT_EQ(Text(d, BRV::kAddTemplates), std::string("Add Templates") + kEllipsis);
        // With no template in the list there is nothing to remove, and with no column of the open
        // project there is nothing for Only This Project to tick.
        EXPECT_FALSE(At(d, BRV::kRemoveTemplate).enabled);
        EXPECT_FALSE(At(d, BRV::kOnlyThisProject).enabled);
        EXPECT_EQ(HeaderIcon(d, BRV::kTemplatesList), BRV::kUntickedIcon);
    });
    run.push_back([](D& d) {
        // The chosen folder has taken the place of "No folder", which is listed only while no
        // folder is remembered.
        EXPECT_THAT(Entries(d, BRV::kFolderPopUp), ElementsAre("out", "", std::string("Choose Folder") + kEllipsis));
        EXPECT_EQ(HeaderIcon(d, BRV::kProjectsList), BRV::kTickedIcon);
        // This press ends the modal loop as accepted, so it has to be the last step.
        EXPECT_EQ(DGHost::Click(d, BRV::kGenerateButton), "");
    });
    BRV::GenerateSetup setup;
    ASSERT_TRUE(Run<D>(input, run, &setup));
    // The setup carries only what was ticked at the end: Offer, since Letter was removed, with the
    // three projects from Select All. The check is fatal because the elements are read next.
    ASSERT_EQ(setup.templates.size(), 1u);
    EXPECT_EQ(setup.templates[0].path, offer);
    EXPECT_EQ(setup.templates[0].stem, "Offer");
    ASSERT_EQ(setup.columns.size(), 3u);
    // The index is the place in the workbook, counted from 0, so East in list row 3 has index 2.
    EXPECT_EQ(setup.columns[2].index, 2);
    EXPECT_EQ(setup.columns[2].title, "East");
    EXPECT_EQ(setup.folder, Out());
    EXPECT_TRUE(setup.subfolders);
    EXPECT_EQ(setup.pattern, "{{Client}} - {template}");
    EXPECT_EQ(setup.existing, BRV::ExistingFilePolicy::Skip);

    const BRV::BRVSettings saved = Saved();
    // `templates` remembers the listed templates and `generateTemplates` those that were ticked.
    // They are the same here because Offer is the only one left.
    EXPECT_THAT(saved.templates, ElementsAre(offer));
    EXPECT_THAT(saved.generateTemplates, ElementsAre(offer));
    EXPECT_THAT(saved.folders, ElementsAre(Out()));
    EXPECT_EQ(saved.pattern, "{{Client}} - {template}");
    EXPECT_TRUE(saved.generateSubfolders);
}

// Every fault of a pattern is the plan's text, as an error: Generate is off,
// the example is a dash, the button keeps the text of the last good plan.
TEST_F(DialogsTest, EachPatternFaultIsShownAsTheError)
{
    // The settings are filled before the dialog is built, so it opens with both templates listed
    // and ticked and the folder chosen, without any use of the choosers.
    BRV::BRVSettings& s = BRV::BRVSettings::Instance();
    s.templates = {Template("Letter.dotx"), Template("Offer.dotx")};
    s.generateTemplates = s.templates;
    s.folders = {Out()};
    const std::string q = "\xE2\x80\x9C";
    const std::string p = "\xE2\x80\x9D";
    // With two templates and two projects, either token left out makes names collide: "{project}"
    // names the documents of both templates North.docx, and "{template}" names those of both
    // projects Letter.docx. The colon in the fourth pattern is one of the characters a file name
    // can't hold.
    const struct {
        const char* pattern;
        std::string message;
    } cases[] = {
        {"{{Client", "Close the {{Field Name}} token with }}."},
        {"{{ }} {project}", "Write the Field Name between {{ and }}."},
        {"{project", "Close the token with }."},
        {"{project}: {template}", "File names can't contain / \\ : * ? \" < > |"},
        {"{project}",
         "Add {template} to the file names: " + q + "North.docx" + p + " would be the name for several templates."},
        {"{template}",
         "Add {project} to the file names: " + q + "Letter.docx" + p + " would be the name for several projects."},
    };
    // Column 0 is the chosen one, so North starts ticked.
    BRV::GenerateDialogInput input{GS::UniString::FromUtf8("Projects.xlsx"), &workbook, {}, 0};
    Run<BRV::GenerateDialog>(input, {[&](BRV::GenerateDialog& d) {
                                 // South joins North, which makes 2 templates times 2 projects, 4
                                 // documents.
                                 EXPECT_EQ(DGHost::ClickRowField(d, BRV::kProjectsList, 2, 1), "");
                                 // A good plan has to come before the faults, because the button
                                 // keeps its text while they last. The loop below relies on these
                                 // 4 documents.
                                 ExpectShows(d,
                                             {std::string("2 templates ") + kTimes + " 2 projects = 4 documents.", 0,
                                              "Generate 4 Documents", true},
                                             "before");
                                 for (const auto& c : cases) {
                                     // No good pattern is typed between two faults, so each case
                                     // also shows that one fault's message gives way to the next.
                                     EXPECT_EQ(DGHost::TypeText(d, BRV::kPattern, c.pattern), "");
                                     EXPECT_EQ(d.MessageText(), c.message) << c.pattern;
                                     EXPECT_EQ(d.MessageType(), 3) << c.pattern;
                                     EXPECT_EQ(Text(d, BRV::kExample), "Example: \xE2\x80\x94") << c.pattern;
                                     EXPECT_EQ(Text(d, BRV::kGenerateButton), "Generate 4 Documents") << c.pattern;
                                     EXPECT_FALSE(At(d, BRV::kGenerateButton).enabled) << c.pattern;
                                 }
                             }});
}

// What exists under each policy: skipped, replaced (those open in Word kept),
// numbered; a template among the targets is just another existing file.
TEST_F(DialogsTest, ExistingFilesAreCountedUnderEachPolicy)
{
    const std::string letter = Template("Letter.dotx");
    TestSupport::WriteAll(dir / "out" / "North - Letter.docx", "old");
    TestSupport::WriteAll(dir / "out" / "South - Letter.docx", "old");
    // The owner file Word leaves beside an open document; in this form "~$" takes the place of the
    // first two letters of "South". It is what makes that document count as open.
    TestSupport::WriteAll(dir / "out" / "~$uth - Letter.docx", "owner");
    // This part is the same under each policy: it counts template and project pairs before looking
    // at what is already in the folder.
    const std::string both = std::string("1 template ") + kTimes + " 2 projects = 2 documents.";
    // Both targets exist. Skipping leaves 2 - 2 = 0 to make, so the button is off; replacing
    // leaves 2 - 1 = 1, as South is open in Word; numbering makes both and needs no warning.
    const struct {
        std::int16_t policy;
        GenerateShows shows;
    } cases[] = {
        {1, {both + " 2 already exist and will be skipped. Nothing to generate.", 2, "Generate 0 Documents", false}},
        {2,
         {both + " 2 already exist: replaced, the old files kept in \xE2\x80\x9C"
                 "BRV Backups\xE2\x80\x9D. 1 is open in "
                 "Word and will be skipped.",
          2, "Generate 1 Document", true}},
        {3, {both + " 2 already exist: the new ones get a number.", 0, "Generate 2 Documents", true}},
    };
    for (const auto& c : cases) {
        // Back to the defaults for each policy, so no choice from the last round is carried into
        // this dialog.
        BRV::BRVSettings::Instance() = BRV::BRVSettings();
        BRV::BRVSettings& s = BRV::BRVSettings::Instance();
        // No ticks are remembered in `generateTemplates`, so the dialog ticks the first template
        // by itself; the "1 template" of the messages comes from that.
        s.templates = {letter};
        s.folders = {Out()};
        BRV::GenerateDialogInput input{GS::UniString::FromUtf8("Projects.xlsx"), &workbook, {}, 0};
        Run<BRV::GenerateDialog>(input, {[&](BRV::GenerateDialog& d) {
                                     EXPECT_EQ(DGHost::ClickRowField(d, BRV::kProjectsList, 2, 1), "");
                                     // The policy is changed last, so the message checked next has
                                     // been worked out again for files that were already found to
                                     // exist.
                                     EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kExistingPopUp, c.policy), "");
                                     ExpectShows(d, c.shows, "policy " + std::to_string(c.policy));
                                 }});
    }
}

// A remembered template that was deleted is listed, can't be ticked, is left
// out of the header's tick-all but counted on the bar; the open project's
// columns are marked and Only This Project ticks the first of them.
TEST_F(DialogsTest, MissingTemplatesAndTheOpenProjectsColumns)
{
    const std::string letter = Template("Letter.dotx");
    BRV::BRVSettings& s = BRV::BRVSettings::Instance();
    // Gone.dotx was never written. It stands first in the list, where the tick given by default
    // would fall.
    s.templates = {(dir / "templates" / "Gone.dotx").string(), letter};
    s.folders = {Out()};
    // Columns 2 and 1 belong to the open project, in this order, and column 1 is the chosen one.
    // The order differs from the workbook's so that the later check can tell the first of the list
    // from the lowest index.
    BRV::GenerateDialogInput input{GS::UniString::FromUtf8("Projects.xlsx"), &workbook, {2, 1}, 1};
    Run<BRV::GenerateDialog>(input, {[&](BRV::GenerateDialog& d) {
                                 // Only the chosen column starts ticked; no remembered tick: the
                                 // first template would be, but it is missing.
                                 EXPECT_THAT(d.ProjectTicks(), ElementsAre(false, true, false));
                                 EXPECT_EQ(CellIcon(d, BRV::kTemplatesList, 1, 1), BRV::kNoTickIcon);
                                 EXPECT_EQ(Cell(d, BRV::kTemplatesList, 1, 3),
                                           "Not found: remove it, then add it again");
                                 EXPECT_EQ(Cell(d, BRV::kTemplatesList, 2, 3), (dir / "templates").string());
                                 EXPECT_EQ(Cell(d, BRV::kProjectsList, 3, 4), "Open project");
                                 EXPECT_EQ(CellIcon(d, BRV::kProjectsList, 3, 4), BRV::kOpenProjectIcon);
                                 EXPECT_EQ(Cell(d, BRV::kProjectsList, 1, 4), "");
                                 // The click itself is accepted, it just has no effect on a row
                                 // that can't be ticked.
                                 EXPECT_EQ(DGHost::ClickRowField(d, BRV::kTemplatesList, 1, 1), "");
                                 EXPECT_FALSE(d.TemplateRows()[0].ticked);
                                 EXPECT_EQ(DGHost::ClickHeader(d, BRV::kTemplatesList, 1), "");
                                 EXPECT_FALSE(d.TemplateRows()[0].ticked);
                                 EXPECT_TRUE(d.TemplateRows()[1].ticked);
                                 // Only rows that can be ticked are counted for this icon: 1 of 1
                                 // is ticked, so the missing template doesn't hold it at the
                                 // half-way state.
                                 EXPECT_EQ(HeaderIcon(d, BRV::kTemplatesList), BRV::kTickedIcon);
                                 EXPECT_EQ(DGHost::ClickHeader(d, BRV::kTemplatesList, 1), "");
                                 EXPECT_FALSE(d.TemplateRows()[1].ticked);
                                 EXPECT_EQ(d.MessageText(), "Tick at least one template and one project.");
                                 // Everything is ticked first, so the next click has to untick the
                                 // other projects and not merely add one.
                                 EXPECT_EQ(DGHost::Click(d, BRV::kSelectAll), "");
                                 EXPECT_EQ(DGHost::Click(d, BRV::kOnlyThisProject), "");
                                 // Column 2, the first of {2, 1}, is ticked and not column 1,
                                 // although that is the chosen column and also belongs to the open
                                 // project.
                                 EXPECT_THAT(d.ProjectTicks(), ElementsAre(false, false, true));
                             }});
}

// Two columns with one title stay two projects: the setup names each by its
// place.
TEST_F(DialogsTest, GenerateHandsOnColumnsByPlaceAndTitle)
{
    // The title is the same, so only number, client and place tell these two columns apart.
    BRV::WorkbookProjects twins = Workbook({Project("North", "N-1", "A"), Project("North", "N-2", "B")});
    BRV::BRVSettings& s = BRV::BRVSettings::Instance();
    s.templates = {Template("Letter.dotx")};
    s.folders = {Out()};
    // With a single template the pattern needs no {template}; no two documents could get one name
    // through its absence.
    s.pattern = "{{Project Number}}";
    BRV::GenerateDialogInput input{GS::UniString::FromUtf8("Projects.xlsx"), &twins, {}, 1};
    BRV::GenerateSetup setup;
    ASSERT_TRUE(Run<BRV::GenerateDialog>(
        input, {[](BRV::GenerateDialog& d) { EXPECT_EQ(DGHost::Click(d, BRV::kGenerateButton), ""); }}, &setup));
    ASSERT_EQ(setup.columns.size(), 1u);
    // The title alone would fit both columns; index 1 is what leads the batch to N-2.
    EXPECT_EQ(setup.columns[0].index, 1);
    EXPECT_EQ(setup.columns[0].title, "North");
}

// The choices come back from settings.json when the dialog opens again;
// Cancel keeps only what was saved at once (added templates, chosen folders).
TEST_F(DialogsTest, GenerateChoicesAreSavedAndRestored)
{
    const std::string letter = Template("Letter.dotx");
    const std::string offer = Template("Offer.dotx");
    fs::create_directories(dir / "other");
    BRV::GenerateDialogInput input{GS::UniString::FromUtf8("Projects.xlsx"), &workbook, {}, 0};
    // The first run ends with Cancel, hence ASSERT_FALSE. Its templates and folder must survive
    // that, the typed pattern must not.
    ASSERT_FALSE(Run<BRV::GenerateDialog>(input, {[&](BRV::GenerateDialog& d) {
                                              HostSim::TheHost().QueueAnswer("file", letter + " | " + offer);
                                              EXPECT_EQ(DGHost::Click(d, BRV::kAddTemplates), "");
                                              HostSim::TheHost().QueueAnswer("folder", (dir / "other").string());
                                              EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kFolderPopUp, 3), "");
                                              EXPECT_EQ(DGHost::TypeText(d, BRV::kPattern, "{project}-{template}"), "");
                                              EXPECT_EQ(DGHost::Click(d, BRV::kGenerateCancel), "");
                                          }}));
    BRV::BRVSettings saved = Saved();
    EXPECT_THAT(saved.templates, ElementsAre(letter, offer));
    EXPECT_THAT(saved.generateTemplates, ElementsAre(letter, offer));
    EXPECT_THAT(saved.folders, ElementsAre((dir / "other").string()));
    // Nothing was saved for the pattern. The dialog shows "{project} - {template}" when the
    // settings hold an empty one.
    EXPECT_EQ(saved.pattern, "");

    // A second remembered folder, so the pop-up lists "other" as entry 1 and "out" as entry 2, and
    // the next run can choose between them without the folder browser.
    saved.folders.push_back(Out());
    BRV::BRVSettings::Instance() = saved;
    ASSERT_TRUE(Run<BRV::GenerateDialog>(input, {[&](BRV::GenerateDialog& d) {
                                             EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kFolderPopUp, 2), "");
                                             // Both templates come back ticked from the settings,
                                             // so this click unticks Letter and leaves Offer.
                                             EXPECT_EQ(DGHost::ClickRowField(d, BRV::kTemplatesList, 1, 1), "");
                                             EXPECT_EQ(DGHost::Click(d, BRV::kSubfolders), "");
                                             EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kExistingPopUp, 3), "");
                                             // The field takes at most 255 characters; the rest of
                                             // the 300 is dropped. The pattern typed after it is
                                             // the one that gets saved.
                                             EXPECT_EQ(DGHost::TypeText(d, BRV::kPattern, std::string(300, 'x')), "");
                                             EXPECT_EQ(Text(d, BRV::kPattern).size(), 255u);
                                             EXPECT_EQ(DGHost::TypeText(d, BRV::kPattern, "{project} {template}"), "");
                                             EXPECT_EQ(DGHost::Click(d, BRV::kGenerateButton), "");
                                         }}));
    // Reading the settings back from disk stands for a new session: what the last dialog shows
    // must have gone through settings.json.
    BRV::BRVSettings::Instance() = Saved();
    // The folder used last moves to the front, so {other, out} has become {out, other}, and the
    // dialog opens with the front one.
    EXPECT_THAT(BRV::BRVSettings::Instance().folders, ElementsAre(Out(), (dir / "other").string()));
    Run<BRV::GenerateDialog>(input, {[&](BRV::GenerateDialog& d) {
                                 EXPECT_EQ(BRV::Utf8FromUniString(d.Folder()), Out());
                                 EXPECT_THAT(d.TemplateRows().size(), 2u);
                                 EXPECT_FALSE(d.TemplateRows()[0].ticked);
                                 EXPECT_TRUE(d.TemplateRows()[1].ticked);
                                 EXPECT_TRUE(At(d, BRV::kSubfolders).checked);
                                 EXPECT_EQ(At(d, BRV::kExistingPopUp).selectedEntry, 3);
                                 EXPECT_EQ(Text(d, BRV::kPattern), "{project} {template}");
                             }});
}

// Documents made by Generate for `projects`, one a project, into `folder`.
void MakeDocuments(const fs::path& folder, const std::string& templatePath,
                   const std::vector<BRV::WorkbookProject>& projects)
{
    // Goes through the real plan and the real generator, so the documents carry what Re-sync needs
    // to find their projects again. No pattern is set, and the files come out as "North -
    // Letter.docx".
    BRV::GeneratePlanInput input;
    input.templates.push_back({templatePath, BRV::FileStemOf(templatePath)});
    input.projects = projects;
    input.folder = folder.string();
    const BRV::GeneratePlan plan = BRV::PlanGenerate(input, {"Project Number", "Client"});
    // An empty message means that the plan has no fault. A fatal failure leaves only this helper,
    // not the test that called it.
    ASSERT_EQ(plan.message, "");
    BRV::BatchResults results;
    BRV::GeneratePlannedDocuments(input, plan, "v", {}, results);
    ASSERT_EQ(results.results.size(), projects.size());
}

// What a Re-sync dialog shows of one row.
struct RowShows {
    // The name relative to the listed folder, with slashes, or the name that tells chosen
    // documents apart.
    std::string name;
    // The project whose column would fill the document, or a dash when it has none.
    std::string project;
    std::string status;
    // The icon tells more than the tick: a row that can't be ticked has no tick box at all, while
    // an unticked one can still be ticked by hand.
    std::int16_t tickIcon;
    bool ticked;
};

// Adds a folder of documents in the states a Re-sync list can meet, with a workbook file that
// matches the columns the dialog is given. The dialog fills a setup from them, and the tests hand
// it to the batch to see that both agree on the documents.
class ResyncDialogTest : public DialogsTest {
protected:
    // docs/: North and South (in a subfolder) made for columns of the
    // workbook, West made for a column the workbook no longer has, East
    // open in Word, a document of someone else's, and one only in the cloud.
    void MakeTree()
    {
        const std::string letter = Template("Letter.dotx");
        fs::create_directories(dir / "docs" / "sub");
        MakeDocuments(
            dir / "docs", letter,
            {Project("North", "N-1", "Nord AG"), Project("West", "W-9", "West SA"), Project("East", "E-3", "Ost KG")});
        // The client is "Old name" here and "Sud GmbH" in the workbook. South is the document
        // whose text a re-sync really changes, which the later counts of 1 rely on.
        MakeDocuments(dir / "docs" / "sub", letter, {Project("South", "S-2", "Old name")});
        // East counts as open in Word through this owner file, here in the form with "~$" before
        // the full name.
        TestSupport::WriteAll(dir / "docs" / "~$East - Letter.docx", "owner");
        ASSERT_TRUE(WriteZip(dir / "docs" / "Foreign.docx", TemplateEntries({"Hello"}, "Head", "Foot", false)));
        ASSERT_TRUE(WriteZip(dir / "docs" / "Cloud.docx", TemplateEntries({"Hello"}, "Head", "Foot", false)));
        // Cloud.docx has the same contents as Foreign.docx, so its different status comes from
        // these attributes alone.
        ASSERT_TRUE(Platform::SetStandInFileAttributes(dir / "docs" / "Cloud.docx", 0x401000));
        // The workbook the batch reads again: the dialog's columns.
        ASSERT_TRUE(WriteWorkbook(dir / "Projects.xlsx", {{"Field Name", "North", "South", "East"},
                                                          {"Project Number", "N-1", "S-2", "E-3"},
                                                          {"Client", "Nord AG", "Sud GmbH", "Ost KG"}}));
    }
    // `chosen` is the column used for documents without one of their own; 1 is South.
    BRV::ResyncDialogInput Input(const fs::path& folder, std::int32_t chosen = 1)
    {
        return {GS::UniString::FromUtf8((dir / "Projects.xlsx").string()), &workbook, chosen,
                GS::UniString::FromUtf8(folder.string())};
    }
    static void ExpectRows(BRV::ResyncDialog& d, const std::vector<RowShows>& rows)
    {
        // The counts must agree before any row is read. This fatal check leaves only the helper,
        // so the calling step goes on.
        ASSERT_EQ(At(d, BRV::kDocumentsList).rows.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowShows& r = rows[i];
            EXPECT_EQ(Cell(d, BRV::kDocumentsList, i + 1, 2), r.name) << i;
            EXPECT_EQ(Cell(d, BRV::kDocumentsList, i + 1, 3), r.project) << r.name;
            EXPECT_EQ(Cell(d, BRV::kDocumentsList, i + 1, 4), r.status) << r.name;
            EXPECT_EQ(CellIcon(d, BRV::kDocumentsList, i + 1, 1), r.tickIcon) << r.name;
            EXPECT_EQ(d.Rows()[i].ticked, r.ticked) << r.name;
        }
    }
    static std::string Button(BRV::ResyncDialog& d) { return Text(d, BRV::kResyncButton); }
};

TEST_F(ResyncDialogTest, AFolderTreeIsListedWithStatusesAndTicks)
{
    MakeTree();
    // Without subfolders South isn't listed at first, which leaves the five documents of docs/
    // itself.
    BRV::BRVSettings::Instance().resyncSubfolders = false;
    const std::string emDash = "\xE2\x80\x94";
    BRV::ResyncSetup setup;
    ASSERT_TRUE(Run<BRV::ResyncDialog>(
        Input(dir / "docs"), {[&](BRV::ResyncDialog& d) {
            // Just North is ticked from the start. East is open in Word and West has no column, so
            // both wait for the user's click, while Cloud and Foreign have no tick box.
            ExpectRows(d, {{"Cloud.docx", emDash, "Online only", BRV::kNoTickIcon, false},
                           {"East - Letter.docx", "East", "Open in Word", BRV::kUntickedIcon, false},
                           {"Foreign.docx", emDash, "Not from BRV", BRV::kNoTickIcon, false},
                           {"North - Letter.docx", "North", "Will update", BRV::kTickedIcon, true},
                           {"West - Letter.docx", emDash, "Not in the workbook", BRV::kUntickedIcon, false}});
            EXPECT_EQ(CellIcon(d, BRV::kDocumentsList, 1, 4), BRV::kOnlineOnlyIcon);
            EXPECT_EQ(CellIcon(d, BRV::kDocumentsList, 2, 4), BRV::kOpenInWordIcon);
            EXPECT_EQ(CellIcon(d, BRV::kDocumentsList, 3, 4), BRV::kNotFromBrvIcon);
            EXPECT_EQ(CellIcon(d, BRV::kDocumentsList, 4, 4), BRV::kWillUpdateIcon);
            EXPECT_EQ(CellIcon(d, BRV::kDocumentsList, 5, 4), BRV::kAttentionIcon);
            EXPECT_EQ(HeaderIcon(d, BRV::kDocumentsList), BRV::kSomeTickedIcon);
            // The 2 that can't be re-synced are Cloud and Foreign. East and West aren't mentioned,
            // since they are merely unticked.
            EXPECT_EQ(d.MessageText(), "1 document will be updated in place; each changed one is kept in "
                                       "\xE2\x80\x9C"
                                       "BRV Backups\xE2\x80\x9D first. 2 can't be re-synced.");
            EXPECT_EQ(Button(d), "Re-sync 1 Document");
            // A foreign document can't be ticked; West takes the fallback column.
            EXPECT_EQ(DGHost::ClickRowField(d, BRV::kDocumentsList, 3, 1), "");
            EXPECT_FALSE(d.Rows()[2].ticked);
            EXPECT_EQ(DGHost::ClickRowField(d, BRV::kDocumentsList, 5, 1), "");
            // Once ticked, West shows the project it will be filled from: column 1, the chosen
            // one, is the fallback.
            EXPECT_EQ(Cell(d, BRV::kDocumentsList, 5, 3), "South");
            EXPECT_EQ(d.MessageText(), "2 documents will be updated in place; each changed one is kept in "
                                       "\xE2\x80\x9C"
                                       "BRV Backups\xE2\x80\x9D first. 1 without its own column "
                                       "uses \xE2\x80\x9CSouth\xE2\x80\x9D. 2 can't be re-synced.");
            // The pop-up lists the projects in workbook order from entry 1, so 3 is East; the row
            // follows at once.
            EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kFallbackPopUp, 3), "");
            EXPECT_EQ(Cell(d, BRV::kDocumentsList, 5, 3), "East");
            // All tickable rows ticked: the header unticks every row, also
            // West; a second click ticks the tickable ones only.
            EXPECT_EQ(DGHost::ClickHeader(d, BRV::kDocumentsList, 1), "");
            EXPECT_EQ(d.MessageText(), "Tick the documents to re-sync. 2 documents can't be re-synced: see "
                                       "their status.");
            EXPECT_EQ(Button(d), "Re-sync Documents");
            EXPECT_FALSE(At(d, BRV::kResyncButton).enabled);
            EXPECT_EQ(DGHost::ClickHeader(d, BRV::kDocumentsList, 1), "");
            // Ticking through the header passes over West, so a document without its own column is
            // filled from another one only after a click on its own row.
            EXPECT_FALSE(d.Rows()[4].ticked);
            // With subfolders South is listed too, ticked.
            EXPECT_EQ(DGHost::Click(d, BRV::kResyncSubfolders), "");
            ASSERT_EQ(d.Rows().size(), 6u);
            // South stands at index 4, ahead of West: the order ignores case, as by plain bytes a
            // small s would come after a capital W.
            EXPECT_EQ(d.Rows()[4].relativeName, "sub/South - Letter.docx");
            EXPECT_TRUE(d.Rows()[4].ticked);
            EXPECT_EQ(Button(d), "Re-sync 2 Documents");
            // A document open in Word can still be ticked by hand, which makes the third after
            // North and South.
            EXPECT_EQ(DGHost::ClickRowField(d, BRV::kDocumentsList, 2, 1), "");
            EXPECT_EQ(Button(d), "Re-sync 3 Documents");
            EXPECT_EQ(DGHost::Click(d, BRV::kResyncButton), "");
        }},
        &setup));
    // The setup has all six listed documents, including those that weren't ticked, so that the
    // batch can report on them too.
    ASSERT_EQ(setup.documents.size(), 6u);
    EXPECT_EQ(setup.folder, (dir / "docs").string());
    EXPECT_TRUE(setup.subfolders);
    EXPECT_FALSE(setup.copies);
    // East keeps its own column 2 and carries the note that the list already showed it as open in
    // Word.
    const BRV::ResyncDocumentEntry& east = setup.documents[1];
    EXPECT_EQ(east.column.index, 2);
    EXPECT_EQ(east.column.title, "East");
    EXPECT_TRUE(east.listedOpenInWord);
    EXPECT_EQ(setup.documents[4].column.title, "South");
    EXPECT_EQ(setup.documents[4].column.index, 1);
    // An empty title means that no column belongs to the document; its `reason` then says why it
    // is left alone.
    EXPECT_EQ(setup.documents[0].column.title, "");
    // The expected reason is built from the same status text the dialog uses, so a new wording
    // doesn't break this check.
    BRV::ResyncMatch onlineOnly;
    onlineOnly.status = BRV::DocumentStatus::OnlineOnly;
    EXPECT_EQ(setup.documents[0].reason, BRV::DocumentStatusText(onlineOnly));
    EXPECT_TRUE(Saved().resyncSubfolders);

    // In place: South changed and is backed up; North is up to date.
    const BRV::BatchSummary summary = BRV::RunResyncBatch(setup);
    EXPECT_TRUE(summary.ran);
    // North and East were made with the values the workbook still has, so South is the one
    // document that gets written.
    EXPECT_EQ(summary.counts.made, 1);
    EXPECT_THAT(ReadZip(dir / "docs" / "sub" / "South - Letter.docx").at("word/document.xml"), HasSubstr("Sud GmbH"));
    // The backup is kept beside the document, in its subfolder, and not in the folder that was
    // listed.
    EXPECT_FALSE(FilesUnder(dir / "docs" / "sub" / "BRV Backups").empty());
    EXPECT_THAT(HostSim::TheHost().ReportText(), HasSubstr("sub/South - Letter.docx"));
}

// The copies folder is refused where the copies would land on the
// documents or be listed again; chosen documents with one name from two
// folders keep their paths and show their folders.
TEST_F(ResyncDialogTest, CopiesFoldersAndChosenDocuments)
{
    MakeTree();
    // A folder inside the source, for the refusal below; it is not the `out` folder beside it.
    fs::create_directories(dir / "docs" / "Out");
    fs::create_directories(dir / "copies");
    BRV::BRVSettings& s = BRV::BRVSettings::Instance();
    s.resyncSubfolders = true;
    s.resyncCopies = true;
    s.folders = {(dir / "docs").string()};
    const std::string docs = (dir / "docs").string();
    BRV::ResyncSetup setup;
    ASSERT_TRUE(Run<BRV::ResyncDialog>(
        Input(dir / "docs"), {[&](BRV::ResyncDialog& d) {
            // The only remembered folder is the source: no copies folder yet.
            EXPECT_EQ(d.CopiesFolder(), GS::UniString());
            EXPECT_EQ(d.MessageText(), "Choose the folder for the copies.");
            EXPECT_TRUE(At(d, BRV::kCopiesPopUp).enabled);
            // The path differs from the source only by its trailing slash and must still be taken
            // for the same folder.
            HostSim::TheHost().QueueAnswer("folder", docs + "/");
            EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kCopiesPopUp, 3), "");
            EXPECT_EQ(d.MessageText(), "Choose another folder for the copies, or update in place.");
            EXPECT_EQ(d.MessageType(), 3);
            HostSim::TheHost().QueueAnswer("folder", docs + "/Out");
            // The command that asks for a folder is at entry 4 now, one further than before, since
            // the list above it has grown; for the next folder it is at 5.
            EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kCopiesPopUp, 4), "");
            EXPECT_EQ(d.MessageText(), "The copies folder is inside \xE2\x80\x9C"
                                       "docs\xE2\x80\x9D, so the copies "
                                       "would be listed next time. Choose a folder outside it.");
            // Without subfolders the copies in docs/Out wouldn't be listed again, so the same
            // folder is acceptable now.
            EXPECT_EQ(DGHost::Click(d, BRV::kResyncSubfolders), "");
            EXPECT_TRUE(d.CanResync());
            // Updating in place needs no folder, so its pop-up is disabled; going back to copies
            // keeps what was chosen.
            EXPECT_EQ(DGHost::Click(d, BRV::kInPlace), "");
            EXPECT_FALSE(At(d, BRV::kCopiesPopUp).enabled);
            EXPECT_EQ(DGHost::Click(d, BRV::kCopies), "");
            HostSim::TheHost().QueueAnswer("folder", (dir / "copies").string());
            EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kCopiesPopUp, 5), "");
            // Subfolders are still off, so South isn't listed and the 1 document is North.
            EXPECT_EQ(d.MessageText(), "1 document will be saved as copies in \xE2\x80\x9C"
                                       "copies\xE2\x80\x9D. "
                                       "2 can't be re-synced.");
            // Two chosen documents named alike: each shows its folder.
            HostSim::TheHost().QueueAnswer("file", docs + "/North - Letter.docx | " + docs +
                                                       "/sub/South - Letter.docx | " + (dir / "copies").string() +
                                                       "/North - Letter.docx");
            // The queued answer already names this copy, but the file itself has to be there
            // before the documents are chosen and read.
            fs::copy_file(dir / "docs" / "North - Letter.docx", dir / "copies" / "North - Letter.docx");
            // The command for choosing documents is the last entry, whose number depends on how
            // many folders are remembered, so it is taken from the count.
            const auto entries = At(d, BRV::kSourcePopUp).entries.size();
            EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kSourcePopUp, static_cast<std::int16_t>(entries)), "");
            EXPECT_THAT(Entries(d, BRV::kSourcePopUp).front(), "3 chosen documents");
            // Chosen documents are listed as they are, with no folder to look further down in.
            EXPECT_FALSE(At(d, BRV::kResyncSubfolders).enabled);
            ASSERT_EQ(d.Rows().size(), 3u);
            // Only the repeated name gets its folder in front; South is the sole document of its
            // name and keeps it bare.
            EXPECT_EQ(d.Rows()[0].relativeName, "docs/North - Letter.docx");
            EXPECT_EQ(d.Rows()[1].relativeName, "South - Letter.docx");
            EXPECT_EQ(d.Rows()[2].relativeName, "copies/North - Letter.docx");
            // The copies folder holds one of the chosen documents.
            EXPECT_EQ(d.MessageText(), "Choose another folder for the copies, or update in place.");
            // `out` holds none of the chosen documents, so it can take the copies.
            HostSim::TheHost().QueueAnswer("folder", (dir / "out").string());
            EXPECT_EQ(DGHost::ChooseEntry(d, BRV::kCopiesPopUp,
                                          static_cast<std::int16_t>(At(d, BRV::kCopiesPopUp).entries.size())),
                      "");
            EXPECT_EQ(Button(d), "Re-sync 3 Documents");
            EXPECT_EQ(DGHost::Click(d, BRV::kResyncButton), "");
        }},
        &setup));
    // An empty folder tells that the documents were chosen one by one, and there are no subfolders
    // to go with it.
    EXPECT_EQ(setup.folder, "");
    EXPECT_FALSE(setup.subfolders);
    EXPECT_TRUE(setup.copies);
    EXPECT_EQ(setup.copiesFolder, Out());
    ASSERT_EQ(setup.documents.size(), 3u);
    // The batch works with the full path; the shortened name serves for showing and for naming the
    // copy.
    EXPECT_EQ(setup.documents[2].path, (dir / "copies" / "North - Letter.docx").string());
    const BRV::BRVSettings saved = Saved();
    EXPECT_TRUE(saved.resyncCopies);
    EXPECT_EQ(saved.copiesFolder, Out());
    EXPECT_FALSE(saved.resyncSubfolders);
    // Chosen documents leave the remembered folders as they were.
    EXPECT_EQ(saved.folders.front(), docs);
    // Opened again from settings.json: copies into the same folder, without
    // subfolders.
    BRV::BRVSettings::Instance() = saved;
    Run<BRV::ResyncDialog>(Input(dir / "docs"), {[&](BRV::ResyncDialog& d) {
                               EXPECT_TRUE(At(d, BRV::kCopies).selected);
                               EXPECT_FALSE(At(d, BRV::kResyncSubfolders).checked);
                               EXPECT_EQ(BRV::Utf8FromUniString(d.CopiesFolder()), Out());
                               // The five documents directly in docs/: without subfolders South
                               // isn't among them, and the folder is listed again instead of the
                               // chosen documents.
                               EXPECT_EQ(d.Rows().size(), 5u);
                           }});

    // As copies: the changed one under its listed name, the original
    // untouched; the two Norths are reported apart.
    const std::string south = TestSupport::ReadAll(dir / "docs" / "sub" / "South - Letter.docx");
    const BRV::BatchSummary summary = BRV::RunResyncBatch(setup);
    EXPECT_TRUE(summary.ran);
    // Both Norths already have the workbook's values, so no copy is made of either and their equal
    // file names don't meet in `out`.
    EXPECT_EQ(summary.counts.made, 1);
    EXPECT_THAT(ReadZip(dir / "out" / "South - Letter.docx").at("word/document.xml"), HasSubstr("Sud GmbH"));
    EXPECT_EQ(TestSupport::ReadAll(dir / "docs" / "sub" / "South - Letter.docx"), south);
    EXPECT_THAT(HostSim::TheHost().ReportText(), HasSubstr("docs/North - Letter.docx"));
    EXPECT_THAT(HostSim::TheHost().ReportText(), HasSubstr("copies/North - Letter.docx"));
}

// A folder lists its first 500 documents and says so; empty folders say
// where to look; a folder that went away is an error.
TEST_F(ResyncDialogTest, LongEmptyAndVanishedFolders)
{
    fs::create_directories(dir / "many");
    // 501 files are one more than the list takes. Counting from 1000 gives the numbers four digits
    // each, so the order of the names is the order of the numbers.
    for (int i = 0; i < 501; ++i)
        TestSupport::WriteAll(dir / "many" / ("d" + std::to_string(1000 + i) + ".docx"), "not a package");
    fs::create_directories(dir / "empty");
    // The advice about Include subfolders appears only while that option is off. The folder "gone"
    // is never created, which to the dialog is the same as one deleted since it was remembered.
    const struct {
        fs::path folder;
        bool subfolders;
        std::string message;
        std::int32_t type;
    } cases[] = {
        {dir / "many", false,
         "Tick the documents to re-sync. 500 documents can't be re-synced: see their status. Only the first 500 "
         "documents are listed.",
         2},
        {dir / "empty", false, "No Word documents (.docx) in this folder. Include subfolders looks further down.", 0},
        {dir / "empty", true, "No Word documents (.docx) here.", 0},
        {dir / "gone", true, "\xE2\x80\x9Cgone\xE2\x80\x9D isn't there any more. Choose the folder again.", 3},
    };
    // Clears the window's counters, so the numbers checked after the loop cover these four dialogs
    // alone.
    HostSim::TheProcessWindow() = HostSim::ProcessWindowState();
    for (const auto& c : cases) {
        BRV::BRVSettings::Instance().resyncSubfolders = c.subfolders;
        Run<BRV::ResyncDialog>(Input(c.folder), {[&](BRV::ResyncDialog& d) {
                                   EXPECT_EQ(d.MessageText(), c.message) << c.folder;
                                   EXPECT_EQ(d.MessageType(), c.type) << c.folder;
                                   EXPECT_FALSE(At(d, BRV::kResyncButton).enabled) << c.folder;
                               }});
    }
    // The 500 documents were read in one run behind the process window.
    EXPECT_EQ(HostSim::TheProcessWindow().opened, 1);
    EXPECT_EQ(HostSim::TheProcessWindow().title, "Reading Documents");
    // One phase for each listed document; the 501st is left out of the list and isn't read either.
    EXPECT_EQ(HostSim::TheProcessWindow().phases, 500);
}

TEST(ChosenDocumentNames, RepeatedNamesTakeTheFoldersThatTellThemApart)
{
    // One folder isn't enough for the two L.docx, since both lie in an "x", so a second is put in
    // front; M.docx is the only one of its name and stays short.
    EXPECT_THAT(BRV::ChosenDocumentNames({"/a/x/L.docx", "/b/x/L.docx", "/c/M.docx"}),
                ElementsAre("a/x/L.docx", "b/x/L.docx", "M.docx"));
    // Windows paths are split at backslashes, and the names come out with forward slashes.
    EXPECT_THAT(BRV::ChosenDocumentNames({"C:\\Docs\\L.docx", "C:\\Old\\L.docx"}),
                ElementsAre("Docs/L.docx", "Old/L.docx"));
    // The same file chosen twice can't be told apart: its whole path.
    EXPECT_THAT(BRV::ChosenDocumentNames({"/a/L.docx", "/a/L.docx"}), ElementsAre("a/L.docx", "a/L.docx"));
}

} // namespace
