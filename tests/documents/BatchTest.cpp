// The Generate and Re-sync batches: plan, jobs, batch scan and classification,
// and the commands in the stand-in host with its process window.
#include "StandInFolders.hpp"

#include "brevane/BatchCommands.hpp"
#include "brevane/BatchReport.hpp"
#include "brevane/DocumentScan.hpp"
#include "brevane/FileChecks.hpp"
#include "brevane/FileNamePattern.hpp"
#include "brevane/PackageParts.hpp"
#include "brevane/ProgressRunner.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/ProcessWindow.hpp"
#include "platform/FileAttributes.hpp"
#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <thread>

namespace {

using namespace DocTest;
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;

// Templates and documents get separate folders, so a scan or a listing of `out` sees only what a
// batch made. `dir` and `temp` come from the base: `dir` holds the files of the test, and `temp`
// is where the tests look for working folders left behind.
class BatchTest : public StandInFolders {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "out");
    }
    // Client stands in the body and the header, Project Number in the body and the footer, so a
    // document shows whether all three parts were filled. A repeated call writes the same file
    // again. The check is EXPECT because ASSERT can't be used in a function that returns a value.
    std::string Template(const std::string& name = "Letter.dotx")
    {
        const fs::path path = dir / "templates" / name;
        EXPECT_TRUE(WriteZip(path, TemplateEntries({"Dear {{Client}},", "Project {{Project Number}}."},
                                                   "Head {{Client}}", "Foot {{Project Number}}")));
        return path.string();
    }
    // The number is kept twice, as the project's own number and as its first field. Client comes
    // last: tests change it through fields.back() and drop it with fields.resize(1), so the order
    // here matters.
    static BRV::WorkbookProject Project(const std::string& title, const std::string& number, const std::string& client)
    {
        return {title, number, {{"Project Number", number}, {"Client", client}}};
    }
    // Without templates the input gets the one Letter template. A template's name is its file
    // stem, "Letter" for Letter.dotx, and with the pattern left at its default a document is
    // called "North - Letter.docx". The template files need not exist yet, as only their paths are
    // used here.
    BRV::GeneratePlanInput Input(std::vector<BRV::WorkbookProject> projects, std::vector<std::string> templates = {})
    {
        BRV::GeneratePlanInput input;
        if (templates.empty())
            templates.push_back(Template());
        for (const std::string& t : templates)
            input.templates.push_back({t, BRV::FileStemOf(t)});
        input.projects = std::move(projects);
        input.folder = (dir / "out").string();
        return input;
    }
    static std::vector<std::string> Fields() { return {"Project Number", "Client"}; }
};

TEST_F(BatchTest, ThePlanRefusesCollidingNamesAndClaimsEveryTargetOnce)
{
    struct Case {
        const char* pattern;
        int projects;
        int templates;
        const char* message;
    };
    // Two projects with {template} alone both give Letter.docx, and two templates with {project}
    // alone both give North.docx; the message names the placeholder that would tell them apart.
    // With both placeholders the four documents have four names, and the message stays empty.
    const Case cases[] = {
        {"{template}", 2, 1, "Add {project} to the file names: “Letter.docx” would be the name for several projects."},
        {"{project}", 1, 2, "Add {template} to the file names: “North.docx” would be the name for several templates."},
        {"{project} - {template}", 2, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<BRV::WorkbookProject> projects = {Project("North", "1", "A"), Project("South", "2", "B")};
        projects.resize(static_cast<std::size_t>(c.projects));
        std::vector<std::string> templates = {Template("Letter.dotx"), Template("Offer.dotx")};
        templates.resize(static_cast<std::size_t>(c.templates));
        BRV::GeneratePlanInput input = Input(projects, templates);
        input.pattern = c.pattern;
        EXPECT_EQ(BRV::PlanGenerate(input, Fields()).message, c.message) << c.pattern;
    }
    // A template in the output folder named like a document.
    BRV::GeneratePlanInput input = Input({Project("North", "1", "A")}, {Template()});
    input.folder = (dir / "templates").string();
    input.pattern = "{template}";
    TestSupport::WriteAll(dir / "templates" / "Letter.docx", "x");
    input.templates.push_back({(dir / "templates" / "Letter.docx").string(), "Letter"});
    // Both entries are called "Letter", so keeping the first would make two templates share one
    // target. Alone, the .docx entry is planned onto its own path, which is the case meant here.
    input.templates.erase(input.templates.begin());
    EXPECT_EQ(BRV::PlanGenerate(input, Fields()).message,
              "“Letter.docx” would replace the template. Choose another folder or other file names.");

    // Add a number: two existing targets take different numbers; with every
    // number taken the document is skipped instead of saved over a file.
    BRV::GeneratePlanInput numbered = Input({Project("North", "1", "A"), Project("South", "2", "B")});
    numbered.existing = BRV::ExistingFilePolicy::AddNumber;
    numbered.pattern = "Letter {project}";
    TestSupport::WriteAll(dir / "out" / "Letter North.docx", "x");
    TestSupport::WriteAll(dir / "out" / "Letter North 2.docx", "x");
    TestSupport::WriteAll(dir / "out" / "Letter South.docx", "x");
    // Together with the file without a number this takes each name up to 9999, so the South
    // document has none left. For North the plain name and 2 are taken, so it gets 3.
    for (int n = 2; n <= 9999; ++n)
        TestSupport::WriteAll(dir / "out" / ("Letter South " + std::to_string(n) + ".docx"), "");
    const BRV::GeneratePlan plan = BRV::PlanGenerate(numbered, Fields());
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_EQ(plan.items[0].relativeName, "Letter North 3.docx");
    EXPECT_EQ(plan.items[1].state, BRV::PlanItemState::SkipNoFreeNumber);
    // The plan keeps an item for the skipped document too. Two items are planned, one is to be
    // made, and the results below again have two entries, in the order of the plan.
    EXPECT_EQ(BRV::CountDocumentsToMake(plan), 1);
    BRV::BatchResults results;
    BRV::GeneratePlannedDocuments(numbered, plan, "v", {}, results);
    ASSERT_EQ(results.results.size(), 2u);
    EXPECT_EQ(results.results[1].outcome, BRV::DocumentOutcome::Skipped);
    EXPECT_EQ(results.results[1].reason, "already exists and no numbered name is free");
    // The existing file still has its one byte: a skipped document leaves its target alone.
    EXPECT_EQ(TestSupport::ReadAll(dir / "out" / "Letter South.docx"), "x");

    // Replace while Word has the file open: skipped.
    BRV::GeneratePlanInput replace = Input({Project("North", "1", "A")});
    replace.existing = BRV::ExistingFilePolicy::Replace;
    replace.pattern = "Letter {project}";
    // Word marks an open document with an owner file beside it. For a name this long "~$" takes
    // the place of the first two characters, so Letter North.docx becomes ~$tter North.docx. The
    // plan finds the document open by this file alone.
    TestSupport::WriteAll(dir / "out" / "~$tter North.docx", "owner");
    const BRV::GeneratePlan open = BRV::PlanGenerate(replace, Fields());
    EXPECT_EQ(open.items.at(0).state, BRV::PlanItemState::SkipOpenInWord);
    EXPECT_EQ(open.openInWordCount, 1);
}

TEST_F(BatchTest, GenerateRecordsEachDocumentAsItIsDone)
{
    BRV::GeneratePlanInput input = Input(
        {Project("North", "N-1", "Nord AG"), Project("South", "S-2", "Süd GmbH"), Project("East", "E-3", "Ost KG")},
        {Template(), (dir / "templates" / "Broken.dotx").string()});
    // The plan accepts the broken template, as the empty message below shows. It comes to light
    // when a document is made from it, and it then fails that document without ending the batch.
    TestSupport::WriteAll(dir / "templates" / "Broken.dotx", "not a zip");
    const BRV::GeneratePlan plan = BRV::PlanGenerate(input, Fields());
    ASSERT_EQ(plan.message, "");
    // Items run through the templates within each project: 0 North with Letter, 1 North with
    // Broken, 2 South with Letter, 3 South with Broken, 4 and 5 East. The indexes in the checks
    // below follow from this order.
    ASSERT_EQ(plan.items.size(), 6u);

    // Stopped before the fifth of six.
    BRV::BatchResults results;
    int calls = 0;
    BRV::GeneratePlannedDocuments(
        input, plan, "TALVERO One 1.2.0.0",
        [&](std::uint64_t done, std::uint64_t total, const std::string&) {
            ++calls;
            EXPECT_EQ(total, 6u);
            // `done` counts the documents before the one about to start. The calls with 0 to 3
            // answer true, and the fifth, with 4, answers false. So items 0 to 3 have real
            // outcomes, while 4 and 5 are recorded as not run. That makes five calls for six
            // results.
            return done < 4;
        },
        results);
    ASSERT_EQ(results.results.size(), 6u);
    EXPECT_TRUE(results.stopped);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(results.results[0].outcome, BRV::DocumentOutcome::Created);
    EXPECT_EQ(results.results[1].outcome, BRV::DocumentOutcome::Failed);
    EXPECT_EQ(results.results[1].reason, "Couldn't open “Broken.dotx” as a Word document.");
    EXPECT_EQ(results.results[3].reason, results.results[1].reason);
    EXPECT_EQ(results.results[4].outcome, BRV::DocumentOutcome::NotRun);
    EXPECT_EQ(results.results[5].reason, "stopped before it");
    EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << "every temporary folder is removed";

    const auto parts = ReadZip(dir / "out" / "South - Letter.docx");
    EXPECT_NE(parts.at("word/header1.xml").find("Süd GmbH"), std::string::npos);
    TALVERO_REQUIRE_PROGRAM("python3");
    // The first python3 on PATH that has python-docx (./run deps installs it for
    // the system's python3, which another python3 earlier on PATH may lack).
    const std::string python = TestSupport::RunCommand("for p in $(which -a python3); do \"$p\" -c 'import docx' "
                                                       "2>/dev/null && { printf %s \"$p\"; break; }; done")
                                   .output;
    // The text is empty when no python3 found on PATH can import docx; the reading by a second
    // library is then left out, and the header check above stands alone.
    if (!python.empty()) {
        const fs::path out = dir / "read.txt";
        // Prints the paragraphs of the body, the header and the footer and then the title, one to
        // a line, so each value can be searched for together with the words around it, as in "Foot
        // S-2".
        const std::string script =
            "import docx,sys\n"
            "d=docx.Document(sys.argv[1])\n"
            "s=d.sections[0]\n"
            "print('\\n'.join([p.text for p in d.paragraphs]+[p.text for p in s.header.paragraphs]+"
            "[p.text for p in s.footer.paragraphs]+[d.core_properties.title or '']))\n";
        TestSupport::WriteAll(dir / "read.py", script);
        ASSERT_EQ(Shell(Quote(python) + " " + Quote((dir / "read.py").string()) + " " +
                        Quote((dir / "out" / "South - Letter.docx").string()) + " > " + Quote(out.string())),
                  0);
        const std::string text = TestSupport::ReadAll(out);
        EXPECT_NE(text.find("Dear Süd GmbH,"), std::string::npos) << text;
        EXPECT_NE(text.find("Head Süd GmbH"), std::string::npos) << text;
        EXPECT_NE(text.find("Foot S-2"), std::string::npos) << text;
    }

    // A job that throws part-way: what it made is in the results.
    BRV::BatchResults partial;
    // The first run left documents here. An empty folder lets the second plan start from the same
    // state as the first.
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    const BRV::GeneratePlan again = BRV::PlanGenerate(input, Fields());
    EXPECT_THROW(BRV::GeneratePlannedDocuments(
                     input, again, "v",
                     [](std::uint64_t done, std::uint64_t, const std::string&) {
                         // With `done` at 1 the first document is finished and the second is about
                         // to start. The first is a group by itself, so its result is already
                         // stored when the exception leaves the job.
                         if (done == 1)
                             throw std::runtime_error("out of memory");
                         return true;
                     },
                     partial),
                 std::runtime_error);
    // The results are filled through a reference rather than returned, which is why they survive
    // the exception. There is one entry: the documents after the throw aren't added as not run,
    // unlike after a stop.
    ASSERT_EQ(partial.results.size(), 1u);
    EXPECT_EQ(partial.results[0].outcome, BRV::DocumentOutcome::Created);
    EXPECT_TRUE(fs::exists(partial.results[0].path));
}

// The job fills its documents a group at a time into working trees that one
// document after another uses: each document holds what a save of its own
// makes, also after a document whose project lacks a field (its header stays
// the template's) and when the templates take turns.
TEST_F(BatchTest, GroupsOfDocumentsHoldWhatOneSaveAtATimeMakes)
{
    const std::string offer = (dir / "templates" / "Offer.dotx").string();
    // Placeholders Word cut into runs, of a field and of none, one cut by
    // markup that can't be joined, and one no project has.
    ASSERT_TRUE(WriteZip(
        offer,
        TemplateEntries(
            {"Offer for {{Client}}",
             "Cut {{Cli</w:t></w:r><w:r><w:t xml:space=\"preserve\">ent}} for "
             "{{Nobody}}",
             "Cut {{Cli</w:t></w:r><w:proofErr w:type=\"gramStart\"/><w:fldSimple w:instr=\"X\"/><w:r><w:t>ent}}",
             "{{Some</w:t></w:r><w:r><w:t>one}}"},
            "No fields here", "Foot {{Client}}")));
    std::vector<BRV::WorkbookProject> projects;
    // Projects 1, 4 and 7 have no Client. They lie between complete ones, so a value left in a
    // working tree by the document before would show up in theirs.
    for (int p = 0; p < 9; ++p) {
        const std::string number = "P-" + std::to_string(p);
        projects.push_back(
            p % 3 == 1 ? BRV::WorkbookProject{"Project " + std::to_string(p), number, {{"Project Number", number}}}
                       : Project("Project " + std::to_string(p), number, "Client " + std::to_string(p)));
    }
    BRV::GeneratePlanInput input = Input(projects, {Template(), offer});
    // The second pass of the loop meets the files the first one made. Replacing them keeps the
    // plan at 18 items to make, nine projects by two templates.
    input.existing = BRV::ExistingFilePolicy::Replace;
    for (const char* fault : {"", "fail:CreateFromDirectory"}) {
        // The empty fault is passed as nullopt, not as an empty text. The variable is set for one
        // pass and ends with it, so the pass without a fault is not affected by the other.
        ScopedEnv env("TALVERO_POWERSHELL_FAULT", *fault != '\0' ? std::optional<std::string>(fault) : std::nullopt);
        const BRV::GeneratePlan plan = BRV::PlanGenerate(input, Fields());
        ASSERT_EQ(plan.items.size(), 18u);
        BRV::BatchResults results;
        BRV::GeneratePlannedDocuments(input, plan, "v", {}, results);
        ASSERT_EQ(results.results.size(), 18u);
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            const BRV::PlanItem& item = plan.items[i];
            const BRV::DocumentResult& result = results.results[i];
            EXPECT_EQ(result.name, item.relativeName);
            if (*fault != '\0') {
                // Every document of a group that could not be packed fails on its own.
                EXPECT_EQ(result.outcome, BRV::DocumentOutcome::Failed) << item.relativeName;
                EXPECT_EQ(result.reason, "Couldn't pack the document (zip failed). " + BRV::QuoteFileName(item.target) +
                                             " was not changed.");
                continue;
            }
            EXPECT_EQ(result.outcome, BRV::DocumentOutcome::Created) << item.relativeName;
            const BRV::WorkbookProject& project = projects[item.projectIndex];
            BRV::DocxPackage one;
            // The yardstick is the same template opened and saved once for this project, with the
            // same properties the batch writes: title, number, name of the template file and
            // version. The earlier file is removed first, so the save can't depend on the document
            // before.
            ASSERT_TRUE(one.Open(input.templates[item.templateIndex].path, BRV::PackageMode::Template));
            const fs::path alone = dir / "alone.docx";
            fs::remove(alone);
            const BRV::SaveResult saved = one.Save(
                BRV::FieldValuesOf(project),
                {project.title, project.number, Core::FileNameOfPath(input.templates[item.templateIndex].path), "v"},
                alone.string());
            ASSERT_TRUE(saved.ok);
            // ReadZip gives the parts by name, so this compares what the documents contain and not
            // the bytes of the two archives.
            EXPECT_EQ(ReadZip(item.target), ReadZip(alone)) << item.relativeName;
            EXPECT_EQ(result.missingFields, saved.stats.missingFields) << item.relativeName;
            EXPECT_EQ(result.splitFields, saved.stats.splitFields) << item.relativeName;
            EXPECT_EQ(result.updated, static_cast<std::int32_t>(saved.stats.updatedFields.size())) << item.relativeName;
            if (item.templateIndex == 1) {
                // A complete project has two fields, so more than one means that Client is there.
                const bool hasClient = project.fields.size() > 1;
                // Someone is cut between two runs only, which can be joined, so the name is
                // recognised and reported as missing. The order of the list is not that of the
                // body, where Nobody stands before Someone.
                const std::vector<std::string> missing = hasClient
                                                             ? std::vector<std::string>{"Someone", "Nobody"}
                                                             : std::vector<std::string>{"Client", "Someone", "Nobody"};
                // The Client with a simple field between its halves can't be joined and is
                // reported as split, though the other Client placeholders are filled. A project
                // without Client has the name among the missing fields and nothing under split.
                const std::vector<std::string> split =
                    hasClient ? std::vector<std::string>{"Client"} : std::vector<std::string>{};
                EXPECT_EQ(result.missingFields, missing) << item.relativeName;
                EXPECT_EQ(result.splitFields, split) << item.relativeName;
            }
        }
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << "every temporary folder is removed";
    }
}

// The working trees of a group are on disk together: a group ends before
// their unpacked bytes would pass the budget, down to one document, and the
// documents come out the same. Seen from the progress: the results a
// document finds done as it starts are those of the groups before its own
// (a group the budget ends is done when the next document comes).
TEST_F(BatchTest, GroupsEndBeforeTheirTreesPassTheBudget)
{
    // Opening a package tells how many bytes it takes unpacked, the measure the budget works with.
    // Only the number is kept; the package ends with the call.
    const auto treeOf = [](const std::string& path, BRV::PackageMode mode) {
        BRV::DocxPackage package;
        EXPECT_TRUE(package.Open(path, mode)) << path;
        return package.unpackedBytes;
    };
    const std::uint64_t templateTree = treeOf(Template(), BRV::PackageMode::Template);
    ASSERT_GT(templateTree, 0u);
    std::vector<BRV::WorkbookProject> projects;
    for (int p = 0; p < 7; ++p) {
        const std::string number = "P-" + std::to_string(p);
        projects.push_back(Project("Project " + std::to_string(p), number, "Client " + std::to_string(p)));
    }
    struct Case {
        const char* what;
        std::uint64_t trees;                 // a group's budget in trees; 0: the default budget
        std::vector<std::size_t> doneBefore; // the results done as each document starts
    };
    // Seven documents, traced for two trees: the first is a group alone, so the second finds 1
    // done. Documents 2 and 3 fill the group of two, so the fourth finds 3. Documents 4 and 5 use
    // up the budget, but that shows only when the sixth comes, which therefore still finds 3; the
    // seventh finds 5. With one tree the third finds 1 for the same reason, and each one after it
    // finds one more.
    const Case cases[] = {{"default", 0, {0, 1, 1, 3, 3, 3, 3}},   // groups of 1, 2, 4
                          {"two trees", 2, {0, 1, 1, 3, 3, 3, 5}}, // 1, 2, 2, 2
                          {"one tree", 1, {0, 1, 1, 2, 3, 4, 5}}}; // one at a time
    const auto budget = [](std::uint64_t trees, std::uint64_t tree) {
        // The extra quarter leaves room for documents that differ a little in size, yet not for
        // one more tree. With a tree of 4000 bytes, two trees give 9000: two fit, and a third
        // would need 12000.
        return trees == 0 ? BRV::PackageLimits{}.maxTotalBytes : trees * tree + tree / 4;
    };
    // The progress that notes, as each document starts, how many results are done.
    const auto doneAsEachStarts = [](std::vector<std::size_t>& seen, const BRV::BatchResults& results) {
        // The lambda holds references to the caller's two objects, not to the parameters' own
        // storage, so it stays valid after this function returns. Both objects must outlive the
        // job that calls it.
        return [&seen, &results](std::uint64_t, std::uint64_t, const std::string&) {
            seen.push_back(results.results.size());
            return true;
        };
    };
    std::map<std::string, decltype(ReadZip(fs::path()))> firstMade; // each document as the first case made it
    for (const Case& c : cases) {
        const fs::path out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        BRV::GeneratePlanInput input = Input(projects, {Template()});
        // Generate is measured in trees of the template, Re-sync below in trees of the finished
        // documents, because filling in values and properties changes the size.
        input.groupBytes = budget(c.trees, templateTree);
        const BRV::GeneratePlan plan = BRV::PlanGenerate(input, Fields());
        ASSERT_EQ(plan.items.size(), 7u);
        BRV::BatchResults made;
        std::vector<std::size_t> seen;
        BRV::GeneratePlannedDocuments(input, plan, "v", doneAsEachStarts(seen, made), made);
        EXPECT_EQ(seen, c.doneBefore) << c.what << ": Generate";
        ASSERT_EQ(made.results.size(), 7u);
        std::uint64_t documentTree = 0;
        for (const BRV::DocumentResult& result : made.results) {
            EXPECT_EQ(result.outcome, BRV::DocumentOutcome::Created) << c.what << " " << result.name;
            const auto parts = ReadZip(out / result.name);
            // emplace stores the parts only if the name is new. The first case therefore stores
            // and compares a document with itself, and the later cases compare theirs with the
            // stored one, which shows that the size of the groups doesn't change the content.
            EXPECT_EQ(firstMade.emplace(result.name, parts).first->second, parts) << c.what << " " << result.name;
            // The largest of the documents sets the budget for Re-sync, so that the wanted number
            // of trees fits whichever documents meet in a group.
            documentTree = std::max(documentTree, treeOf((out / result.name).string(), BRV::PackageMode::Document));
        }
        // The documents refreshed in place with new values.
        BRV::ResyncJobInput resync;
        resync.groupBytes = budget(c.trees, documentTree);
        for (int p = 0; p < 7; ++p) {
            resync.projects.push_back(projects[static_cast<std::size_t>(p)]);
            // The last field is Client. A changed value is needed in each project, or the document
            // would be up to date instead of updated. Only the copy in `resync` changes, so the
            // next case generates from the original values again.
            resync.projects.back().fields.back().second += " (neu)";
            const std::string& name = made.results[static_cast<std::size_t>(p)].name;
            resync.documents.push_back({(out / name).string(), name, p, "", false});
        }
        BRV::BatchResults refreshed;
        // The progress for Re-sync writes into the same list, which must be empty before it is
        // compared with the same expected numbers: both jobs form their groups alike.
        seen.clear();
        BRV::ResyncListedDocuments(resync, "v", doneAsEachStarts(seen, refreshed), refreshed);
        EXPECT_EQ(seen, c.doneBefore) << c.what << ": Re-sync";
        ASSERT_EQ(refreshed.results.size(), 7u);
        for (const BRV::DocumentResult& result : refreshed.results)
            EXPECT_EQ(result.outcome, BRV::DocumentOutcome::Updated) << c.what << " " << result.name;
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << c.what << ": every temporary folder is removed";
    }
}

// A document is checked when it joins its group and unpacked when the group
// is full; one replaced in between is checked again before the unpack, as a
// document opened on its own is: here by one whose local header names its
// body otherwise, which the check refuses and the unpack would take.
TEST_F(BatchTest, ResyncChecksAgainADocumentReplacedAfterItJoinedItsGroup)
{
    std::vector<BRV::WorkbookProject> projects;
    const fs::path folder = dir / "docs";
    fs::create_directories(folder);
    BRV::ResyncJobInput input;
    // The documents are saved with the client "Old" and listed with "New", so each of them has
    // something to update, and a document that stays as it was does so because of the check.
    for (int p = 0; p < 3; ++p) {
        const std::string number = "P-" + std::to_string(p);
        const std::string name = "Doc " + std::to_string(p) + ".docx";
        BRV::DocxPackage package;
        ASSERT_TRUE(package.Open(Template(), BRV::PackageMode::Template));
        ASSERT_TRUE(package
                        .Save({{"Project Number", number}, {"Client", "Old"}}, {"P", number, "Letter.dotx", "v"},
                              (folder / name).string())
                        .ok);
        input.projects.push_back(Project("Project " + std::to_string(p), number, "New"));
        input.documents.push_back({(folder / name).string(), name, p, "", false});
    }
    // Doc 1 and Doc 2 make the second group: as Doc 2 comes, Doc 1 has joined it.
    std::string renamed = TestSupport::ReadAll(folder / "Doc 1.docx");
    // In a zip file the local header of an entry comes before the central directory, so the first
    // hit is the local name. "word/" has five characters, so at + 5 is the "d" of "document".
    // Changing its case keeps the length and with it all the offsets, while the central directory
    // still says word/document.xml.
    const std::size_t at = renamed.find("word/document.xml");
    ASSERT_NE(at, std::string::npos);
    renamed[at + 5] = 'D';
    BRV::BatchResults results;
    BRV::ResyncListedDocuments(
        input, "v",
        [&](std::uint64_t, std::uint64_t, const std::string& name) {
            // The first document made a group alone. When Doc 2 is announced, Doc 1 has been
            // checked but its group is not yet full, so nothing of it is unpacked: this is the
            // moment between the two checks.
            if (name == "Doc 2.docx")
                TestSupport::WriteAll(folder / "Doc 1.docx", renamed);
            return true;
        },
        results);
    ASSERT_EQ(results.results.size(), 3u);
    EXPECT_EQ(results.results[0].outcome, BRV::DocumentOutcome::Updated);
    EXPECT_EQ(results.results[1].outcome, BRV::DocumentOutcome::Failed);
    EXPECT_EQ(results.results[1].reason, "Couldn't open “Doc 1.docx” as a Word document (the part word/document.xml "
                                         "is named otherwise in its local header).");
    // Doc 2 shares the group with the refused document and is still updated.
    EXPECT_EQ(results.results[2].outcome, BRV::DocumentOutcome::Updated);
    EXPECT_TRUE(TestSupport::ReadAll(folder / "Doc 1.docx") == renamed) << "the replaced document is left as it is";
    EXPECT_TRUE(FilesUnder(temp.Path()).empty());
}

TEST_F(BatchTest, ResyncRefreshesInPlaceOrAsCopiesEachTargetClaimedOnce)
{
    // Two generated documents with one file name, in two folders.
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    for (const char* folder : {"a", "b"}) {
        BRV::DocxPackage package;
        ASSERT_TRUE(package.Open(Template(), BRV::PackageMode::Template));
        // Both documents are saved with the values the workbook had before. `changed` keeps the
        // number and the title and gives another client, with an "&" that must be escaped in the
        // document's XML.
        ASSERT_TRUE(package
                        .Save({{"Project Number", "N-1"}, {"Client", "Nord AG"}}, {"North", "N-1", "Letter.dotx", "v"},
                              (dir / folder / "North.docx").string())
                        .ok);
    }
    const BRV::WorkbookProject changed = Project("North", "N-1", "Nord & Partner AG");
    BRV::ResyncJobInput input;
    input.projects = {changed};
    // The first two have the same file name in different folders, so as copies they would land on
    // one path. The third has no project, index -1, and carries its own reason, which comes back
    // as the reason for skipping it.
    input.documents = {{(dir / "a" / "North.docx").string(), "North.docx", 0, "", false},
                       {(dir / "b" / "North.docx").string(), "North.docx", 0, "", false},
                       {(dir / "b" / "Other.docx").string(), "Other.docx", -1, "not made by BRV", false}};
    input.copies = true;
    input.copiesFolder = (dir / "copies").string();
    BRV::BatchResults copies;
    BRV::ResyncListedDocuments(input, "v", {}, copies);
    ASSERT_EQ(copies.results.size(), 3u);
    EXPECT_EQ(copies.results[0].outcome, BRV::DocumentOutcome::Updated);
    // The first document has claimed copies/North.docx. The second fails instead of replacing that
    // copy, even though it would hold the same values.
    EXPECT_EQ(copies.results[1].outcome, BRV::DocumentOutcome::Failed);
    EXPECT_EQ(copies.results[1].reason, "another document of the list is copied to “North.docx”");
    EXPECT_EQ(copies.results[2].outcome, BRV::DocumentOutcome::Skipped);
    EXPECT_EQ(copies.results[2].reason, "not made by BRV");
    EXPECT_NE(ReadZip(dir / "copies" / "North.docx").at("word/document.xml").find("Nord &amp; Partner AG"),
              std::string::npos);

    // In place: updated with a backup of the old bytes; then up to date, not written.
    input.copies = false;
    // Only the document in folder a stays listed. The copies run wrote to the other folder and
    // left it with the client "Nord AG", so the run in place still has a value to change.
    input.documents.resize(1);
    // Read before the run, since the document is overwritten in place; the backup has to match
    // these bytes.
    const std::string old = TestSupport::ReadAll(dir / "a" / "North.docx");
    BRV::BatchResults inPlace;
    BRV::ResyncListedDocuments(input, "v", {}, inPlace);
    ASSERT_EQ(inPlace.results.at(0).outcome, BRV::DocumentOutcome::Updated) << inPlace.results[0].reason;
    EXPECT_EQ(TestSupport::ReadAll(inPlace.results[0].backupPath), old);
    EXPECT_EQ(fs::path(inPlace.results[0].backupPath).parent_path(), dir / "a" / "BRV Backups" / BRV::TodayDateText());
    BRV::BatchResults second;
    // The same input again: the values are now in the document, so nothing is written.
    BRV::ResyncListedDocuments(input, "v", {}, second);
    EXPECT_EQ(second.results.at(0).outcome, BRV::DocumentOutcome::UpToDate);
    EXPECT_EQ(second.results[0].reason, "no value changed, not written");

    // Listed twice, within one group: the second refresh reads what the
    // first wrote.
    input.projects = {Project("North", "N-1", "Nord Twice AG")};
    const BRV::ResyncJobDocument north = input.documents[0];
    // The document from folder b comes first to be the group of one. The two entries for the same
    // file then fall together into the group of two, where both are checked before either is
    // written. The first writes "Nord Twice AG", and the second finds it there and is up to date.
    input.documents = {{(dir / "b" / "North.docx").string(), "North.docx", 0, "", false}, north, north};
    BRV::BatchResults twice;
    BRV::ResyncListedDocuments(input, "v", {}, twice);
    ASSERT_EQ(twice.results.size(), 3u);
    EXPECT_EQ(twice.results[1].outcome, BRV::DocumentOutcome::Updated);
    EXPECT_EQ(twice.results[2].outcome, BRV::DocumentOutcome::UpToDate) << twice.results[2].reason;
    input.documents = {north};

    // Word has it open now: skipped, untouched.
    TestSupport::WriteAll(dir / "a" / "~$North.docx", "owner");
    BRV::BatchResults open;
    // With new values there would be something to write, so only the owner file keeps the document
    // from being updated.
    input.projects = {Project("North", "N-1", "Again new")};
    BRV::ResyncListedDocuments(input, "v", {}, open);
    EXPECT_EQ(open.results.at(0).outcome, BRV::DocumentOutcome::Skipped);
    EXPECT_EQ(open.results[0].reason, "open in Word");
}

// Re-sync takes its documents in groups (1, 2, 4, then 2 here), each group
// unpacked by one run and packed by one run: every document ends as a
// re-sync of it alone ends, with a group run that fails and with a document
// that can't be opened among the others, and no temporary folder stays.
TEST_F(BatchTest, ResyncGroupsEndEachDocumentAsOneAtATimeDoes)
{
    const fs::path made = dir / "made";
    fs::create_directories(made);
    std::vector<BRV::WorkbookProject> projects;
    // Doc 4 fails when it is opened, and Doc 6 opens but fails when it is unpacked. They fall into
    // different groups: with groups of 1, 2, 4 and 2 the third holds Docs 3 to 6 and so has both,
    // beside two good documents that must still come out right.
    for (int p = 0; p < 9; ++p) {
        const std::string number = "N-" + std::to_string(p);
        const fs::path document = made / ("Doc " + std::to_string(p) + ".docx");
        if (p == 4) {
            TestSupport::WriteAll(document, "not a zip");
        } else if (p == 6) {
            // Whole as an archive, but its second entry needs a folder where
            // its first is a file: it can't be unpacked.
            ASSERT_TRUE(
                WriteZip(document,
                         {{"[Content_Types].xml", "<Types/>"}, {"word", "x"}, {"word/document.xml", "<w:document/>"}}));
        } else {
            BRV::DocxPackage package;
            ASSERT_TRUE(package.Open(Template(), BRV::PackageMode::Template));
            ASSERT_TRUE(package
                            .Save({{"Project Number", number}, {"Client", "Client " + std::to_string(p)}},
                                  {"P" + std::to_string(p), number, "Letter.dotx", "v"}, document.string())
                            .ok);
        }
        // Every third project keeps its values: its document is up to date;
        // one project has fewer fields than the others.
        projects.push_back(
            Project("P" + std::to_string(p), number, "Client " + std::to_string(p) + (p % 3 == 2 ? "" : " (neu)")));
        // Doc 7 was saved with a Client, which its project now lacks, so the grouped run has to
        // treat a field without a value as the single one does.
        if (p == 7)
            projects.back().fields.resize(1);
    }
    for (const char* fault : {"", "fail:ExtractToDirectory", "fail:CreateFromDirectory"}) {
        const fs::path grouped = dir / "grouped";
        const fs::path alone = dir / "alone";
        // Both folders start from the same untouched files in each pass. Removing them first also
        // clears the backups of the pass before. The copy isn't recursive, which is enough because
        // `made` has no subfolders.
        for (const fs::path& folder : {grouped, alone}) {
            fs::remove_all(folder);
            fs::copy(made, folder);
        }
        // Set before both the grouped and the single runs, so the two meet the same fault and
        // their outcomes can be compared.
        ScopedEnv env("TALVERO_POWERSHELL_FAULT", *fault != '\0' ? std::optional<std::string>(fault) : std::nullopt);
        BRV::ResyncJobInput input;
        input.projects = projects;
        for (int p = 0; p < 9; ++p) {
            const std::string name = "Doc " + std::to_string(p) + ".docx";
            input.documents.push_back({(grouped / name).string(), name, p, "", false});
        }
        BRV::BatchResults results;
        BRV::ResyncListedDocuments(input, "v", {}, results);
        ASSERT_EQ(results.results.size(), 9u);
        for (int p = 0; p < 9; ++p) {
            const BRV::DocumentResult& result = results.results[static_cast<std::size_t>(p)];
            const fs::path one = alone / result.name;
            BRV::DocxPackage package;
            BRV::DocumentOutcome outcome = BRV::DocumentOutcome::Failed;
            std::string reason;
            // A document that doesn't open has its reason in the package; for one that opens, the
            // reason comes from the save. The job must give the same text in both cases.
            if (!package.Open(one.string(), BRV::PackageMode::Document)) {
                reason = package.error;
            } else {
                const BRV::WorkbookProject& project = projects[static_cast<std::size_t>(p)];
                const BRV::SaveResult saved =
                    package.Save(BRV::FieldValuesOf(project), {project.title, project.number, "", "v"}, one.string());
                // A save can succeed without writing, when no value changed. So `ok` is looked at
                // first and `written` only after it, and the same order is used for the reason.
                outcome = !saved.ok       ? BRV::DocumentOutcome::Failed
                          : saved.written ? BRV::DocumentOutcome::Updated
                                          : BRV::DocumentOutcome::UpToDate;
                reason = !saved.ok ? saved.error : saved.written ? "" : "no value changed, not written";
            }
            EXPECT_EQ(result.outcome, outcome) << fault << " " << result.name << ": " << result.reason;
            EXPECT_EQ(result.reason, reason) << fault << " " << result.name;
            // Doc 4 is no archive and Doc 6 can't be unpacked, so there are no documents to
            // compare; their outcomes and reasons were compared above.
            if (p != 4 && p != 6) {
                EXPECT_EQ(ReadZip(grouped / result.name), ReadZip(one)) << fault << " " << result.name;
            }
        }
        EXPECT_EQ(results.results[4].outcome, BRV::DocumentOutcome::Failed);
        EXPECT_EQ(results.results[6].reason, "Couldn't open “Doc 6.docx” as a Word document.");
        // The comparison alone would also hold if both ways failed alike. Without a fault Doc 0
        // must be updated, having a new client, and Doc 2 must be up to date, since projects 2, 5
        // and 8 keep their values.
        if (*fault == '\0') {
            EXPECT_EQ(results.results[0].outcome, BRV::DocumentOutcome::Updated);
            EXPECT_EQ(results.results[2].outcome, BRV::DocumentOutcome::UpToDate);
        }
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << fault << ": every temporary folder is removed";
    }
}

TEST_F(BatchTest, TheBatchScanReadsEveryDocumentInOneRun)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) {
        const fs::path path = dir / ("Dok Nr " + std::to_string(i) + " ü.docx");
        if (i == 3) {
            TestSupport::WriteAll(path, "not a zip");
        } else {
            BRV::DocxPackage package;
            ASSERT_TRUE(package.Open(Template(), BRV::PackageMode::Template));
            ASSERT_TRUE(package
                            .Save({{"Project Number", "P-" + std::to_string(i)}, {"Client", "C"}},
                                  {"Col " + std::to_string(i), "P-" + std::to_string(i), "Letter.dotx", "v1"},
                                  path.string())
                            .ok);
        }
        paths.push_back(path.string());
    }
    // A name with a line break would shift the list's lines: it is not listed.
    paths.insert(paths.begin() + 1, (dir / "bad\nname.docx").string());
    std::vector<BRV::Glance> glances;
    std::string message;
    // The total counts the paths handed in, so it is 6 although one of them isn't listed for the
    // scan.
    std::uint64_t reported = 0;
    ASSERT_TRUE(BRV::ScanDocuments(paths, "Project Number", glances, message,
                                   [&](std::uint64_t, std::uint64_t total) { reported = total; }));
    EXPECT_EQ(reported, 6u);
    // There is a glance for each path, in the order of the paths, also for those that can't be
    // read. After the insertion 0 is the first document, 1 the name with the line break, 2 the
    // second, 3 the one that is no archive, and 4 and 5 the last two. A dropped entry would pair a
    // document with its neighbour's values.
    ASSERT_EQ(glances.size(), 6u);
    EXPECT_TRUE(glances[0].readable);
    EXPECT_EQ(glances[0].projectColumn, "Col 1");
    EXPECT_FALSE(glances[1].readable);
    EXPECT_EQ(glances[2].projectNumber, "P-2");
    EXPECT_FALSE(glances[3].readable);
    EXPECT_EQ(glances[4].numberBookmarkText, "P-4");
    EXPECT_EQ(glances[5].version, "v1");
    EXPECT_TRUE(FilesUnder(temp.Path()).empty());

    ScopedEnv fail("TALVERO_POWERSHELL_FAULT", "fail:Scan");
    EXPECT_FALSE(BRV::ScanDocuments(paths, "Project Number", glances, message));
    EXPECT_EQ(message, "The documents couldn't be read (PowerShell didn't run).");
    // This glance was readable after the first scan. A failed scan must not leave old results in
    // the list, where they would be taken for current ones.
    EXPECT_FALSE(glances[0].readable);
}

TEST(ResyncClassification, TheRecordedNumberWinsOverTheTitle)
{
    // The position in this list is the column a match returns: North 0, South 1, the two Twins 2
    // and 3.
    const std::vector<BRV::WorkbookColumn> columns = {{"North", "18"}, {"South", "17"}, {"Twin", "5"}, {"Twin", "6"}};
    const std::vector<BRV::FieldValue> fields = {{"Project Number", ""}, {"Client", ""}};
    struct Case {
        const char* what;
        BRV::Glance glance;
        bool online;
        bool open;
        BRV::DocumentStatus status;
        int column;
    };
    // Title and number contradict each other: North is column 0 with 18, while 17 belongs to
    // South. The number decides, so the match is column 1.
    BRV::Glance byNumber;
    byNumber.readable = true;
    byNumber.projectColumn = "North";
    byNumber.projectNumber = "17";
    // Without a number only the title is left, and it fits columns 2 and 3. No column is chosen,
    // so the result is -1.
    BRV::Glance twin = byNumber;
    twin.projectColumn = "Twin";
    twin.projectNumber = "";
    // It has no recorded title or number, only a version and the text of its bookmark. That text
    // ends in 17, the number of South, so it matches column 1 with a status of its own.
    BRV::Glance bookmark;
    bookmark.readable = true;
    bookmark.version = "v";
    bookmark.numberBookmarkText = "Project No. 17";
    BRV::Glance foreign;
    foreign.readable = true;
    // Several conditions can hold at once, and these cases fix which one wins. Online only comes
    // before everything else, even where the number would match. A document that wasn't made here
    // is reported as that although it is open. A matched document that is open keeps its column
    // but can't be ticked.
    const Case cases[] = {
        {"number wins", byNumber, false, false, BRV::DocumentStatus::WillUpdate, 1},
        {"title twice", twin, false, false, BRV::DocumentStatus::SeveralColumnsFit, -1},
        {"bookmark suffix", bookmark, false, false, BRV::DocumentStatus::ByProjectNumber, 1},
        {"not from BRV", foreign, false, true, BRV::DocumentStatus::NotFromBRV, -1},
        {"online only", byNumber, true, true, BRV::DocumentStatus::OnlineOnly, -1},
        {"open in Word", byNumber, false, true, BRV::DocumentStatus::OpenInWord, 1},
        {"unreadable", BRV::Glance(), false, false, BRV::DocumentStatus::CantBeRead, -1},
    };
    for (const Case& c : cases) {
        const BRV::ResyncMatch match = BRV::ClassifyResyncDocument(c.glance, c.online, c.open, columns, fields);
        EXPECT_EQ(match.status, c.status) << c.what;
        EXPECT_EQ(match.column, c.column) << c.what;
        EXPECT_EQ(match.tickable,
                  c.status == BRV::DocumentStatus::WillUpdate || c.status == BRV::DocumentStatus::ByProjectNumber)
            << c.what;
    }
    EXPECT_EQ(BRV::DocumentStatusText(BRV::ClassifyResyncDocument(twin, false, false, columns, fields)),
              "not ticked (several columns fit “Twin”)");
    // The number must stand by itself at the end: "Project No. 17" has a space before it, here an
    // X touches it.
    EXPECT_FALSE(BRV::MatchesNumberSuffix("X2024-17", "2024-17"));
}

TEST_F(BatchTest, FolderScanSkipsOwnerFilesBackupsAndDeepFolders)
{
    for (const char* name : {"a.docx", "B.docx", "~$a.docx", ".hidden.docx", "c.DOCX", "notes.txt", "sub.docx",
                             "Sub/a.docx", "sub2/BRV Backups/2024-01-01/a.docx", ".git/x.docx"}) {
        fs::create_directories((dir / "scan" / name).parent_path());
        TestSupport::WriteAll(dir / "scan" / name, "x");
    }
    // Nine folders, one inside the other, each with one document. The scan goes down eight levels,
    // so level9.docx is missing from the result and the count is 8.
    fs::path deep = dir / "scan";
    for (int level = 1; level <= 9; ++level) {
        deep /= "d" + std::to_string(level);
        fs::create_directories(deep);
        TestSupport::WriteAll(deep / ("level" + std::to_string(level) + ".docx"), "x");
    }
    bool cut = false;
    std::vector<std::string> found;
    for (const BRV::ScannedDocument& d : BRV::ScanDocumentFolder((dir / "scan").string(), true, 500, cut))
        found.push_back(d.relativePath);
    // `cut` tells whether the limit ended the list early. The depth limit alone doesn't set it, as
    // the ninth level shows.
    EXPECT_FALSE(cut);
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const std::string& s) { return s.find("level") != s.npos; }),
              8);
    EXPECT_EQ(std::find(found.begin(), found.end(), "sub2/BRV Backups/2024-01-01/a.docx"), found.end());
    // Without subfolders and with a limit of two. More than two documents lie at the top, so the
    // list is cut. The order ignores case: by bytes "B.docx" would come before "a.docx".
    const auto top = BRV::ScanDocumentFolder((dir / "scan").string(), false, 2, cut);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_TRUE(cut);
    EXPECT_EQ(top[0].relativePath, "a.docx");
    EXPECT_EQ(top[1].relativePath, "B.docx");
}

// A cloud placeholder is online only by any of its three attribute bits;
// other bits, and taking the marker away, leave it a plain file. The stand-in
// marker beside a document is not a document of the folder.
TEST_F(BatchTest, OnlineOnlyFollowsThePlaceholderBits)
{
    const fs::path doc = dir / "scan" / "a.docx";
    fs::create_directories(doc.parent_path());
    TestSupport::WriteAll(doc, "x");
    // 0x401020 is 0x400000, 0x1000 and 0x20 together, so a marker bit counts also when others are
    // set. 0x20 alone, and 0 after the earlier values, give a plain file again.
    const struct {
        std::uint32_t bits;
        bool online;
    } cases[] = {{0x1000, true}, {0x40000, true}, {0x400000, true}, {0x401020, true},
                 {0x2, false},   {0x20, false},   {0, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Platform::SetStandInFileAttributes(doc, c.bits));
        EXPECT_EQ(BRV::IsOnlineOnly(doc.string()), c.online) << std::hex << c.bits;
    }
    ASSERT_TRUE(Platform::SetStandInFileAttributes(doc, 0x1000));
    bool cut = false;
    const auto found = BRV::ScanDocumentFolder((dir / "scan").string(), false, 500, cut);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].relativePath, "a.docx");
    // A placeholder isn't read, so its glance is the default one, which is unreadable. Online only
    // must win here, or the user would be told that the document can't be read instead of to
    // download it.
    BRV::Glance unread;
    const BRV::ResyncMatch match =
        BRV::ClassifyResyncDocument(unread, BRV::IsOnlineOnly(found[0].path), false, {{"North", "N-1"}}, {});
    EXPECT_EQ(match.status, BRV::DocumentStatus::OnlineOnly);
    EXPECT_FALSE(match.tickable);
    EXPECT_EQ(BRV::DocumentStatusText(match), "online only: download it first");
    // A file that doesn't exist counts as not online only.
    EXPECT_FALSE(BRV::IsOnlineOnly((dir / "scan" / "missing.docx").string()));
}

// The commands in the stand-in host: the process window, the user's cancel
// between documents, the report file and the report window's lines.
class BatchCommandTest : public BatchTest {
protected:
    void SetUp() override
    {
        // The base creates the folders the workbook and the documents go into, so it runs first.
        // The process window is shared by all tests of the program, so its state is set back here,
        // including a cancel asked for by an earlier test.
        BatchTest::SetUp();
        HostApi::SetHostTable(&HostSim::FunctionTable());
        HostSim::TheProcessWindow() = HostSim::ProcessWindowState();
        ASSERT_TRUE(WriteWorkbook(dir / "Projects.xlsx", {{"Field Name", "North", "South", "East"},
                                                          {"Project Number", "N-1", "S-2", "E-3"},
                                                          {"Client", "Nord AG", "Süd GmbH", "Ost KG"}}));
    }
    // The index of a column counts the projects from 0, leaving out the "Field Name" column of the
    // workbook. Index and title go together, and the batch checks one against the other when it
    // reads the workbook again.
    BRV::GenerateSetup GenerateSetup()
    {
        BRV::GenerateSetup setup;
        setup.workbook = GS::UniString::FromUtf8((dir / "Projects.xlsx").string());
        setup.templates = {{Template(), "Letter"}};
        setup.columns = {{0, "North"}, {1, "South"}, {2, "East"}};
        setup.folder = (dir / "out").string();
        return setup;
    }
};

TEST_F(BatchCommandTest, GenerateStopsBetweenDocumentsWhenTheUserCancels)
{
    HostSim::TheProcessWindow().cancelAtPhase = 1;
    // Each document takes longer than the progress window's poll, so the
    // cancel is seen while documents are left.
    ScopedEnv slow("TALVERO_POWERSHELL_FAULT", "slow:CreateFromDirectory");
    // The report text of the host keeps growing. Its length before the run lets the last check
    // look only at what this run added.
    const std::string before = HostSim::TheHost().ReportText();
    const BRV::BatchSummary summary = BRV::RunGenerateBatch(GenerateSetup());
    EXPECT_TRUE(summary.ran);
    // The document in hand when the user cancelled is made, or its PowerShell
    // run is ended and it fails; the rest are not run. Each target is whole or
    // not there.
    EXPECT_EQ(summary.counts.made + summary.counts.skipped + summary.counts.failed, 3);
    EXPECT_GE(summary.counts.skipped, 1) << "the run stops before its last document";
    for (const char* name : {"North - Letter.docx", "South - Letter.docx", "East - Letter.docx"}) {
        const fs::path target = dir / "out" / name;
        if (fs::exists(target)) {
            EXPECT_EQ(ReadZip(target).count("word/document.xml"), 1u) << name;
        }
        // A document is written under this temporary name first; none may be left, whether its
        // document was made, failed or wasn't run.
        EXPECT_FALSE(fs::exists(dir / "out" / (std::string(name) + ".brv-tmp")));
    }
    const HostSim::ProcessWindowState& window = HostSim::TheProcessWindow();
    EXPECT_EQ(window.title, "Generate Documents");
    // One phase for each document planned, not for each one made. The window must be closed
    // although the run was cancelled.
    EXPECT_EQ(window.phases, 3);
    EXPECT_FALSE(window.open);
    ASSERT_FALSE(window.shown.empty());
    // The text counts from 1: the document that starts with none done is "1 of 3".
    EXPECT_EQ(window.shown.front(), "1 of 3: North - Letter.docx");
    const std::string report = summary.report.ToUtf8();
    ASSERT_FALSE(report.empty());
    const std::string text = TestSupport::ReadAll(report);
    EXPECT_NE(text.find("North - Letter.docx"), std::string::npos) << text;
    EXPECT_NE(HostSim::TheHost().ReportText().substr(before.size()).find("Report: " + report), std::string::npos);
}

TEST_F(BatchCommandTest, AColumnThatMovedIsRefusedNotGuessed)
{
    BRV::GenerateSetup setup = GenerateSetup();
    // The workbook has South at index 1, so title and position disagree. The batch neither follows
    // the title to index 0 nor takes South's values; it doesn't run and leaves no file in the
    // output folder.
    setup.columns = {{1, "North"}}; // North is the first column, not the second
    const BRV::BatchSummary summary = BRV::RunGenerateBatch(setup);
    EXPECT_FALSE(summary.ran);
    EXPECT_NE(HostSim::TheHost().ReportText().find(
                  "The workbook no longer has the column \"North\". Open Generate Documents again."),
              std::string::npos);
    EXPECT_TRUE(FilesUnder(dir / "out").empty());
}

// Also in a folder named beyond ASCII, with the temporary folder under a user
// folder named so too: the workbook is read there and each document is made,
// found, read and refreshed there, its backup and the reports beside it.
TEST_F(BatchCommandTest, ResyncAfterAWorkbookChange)
{
    const struct {
        const char* folder;
        fs::path temporary;
    } cases[] = {{"out", temp.Path()}, {"Entwürfe 日本", temp.Path() / "José" / "Temp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::create_directories(c.temporary);
        // Set for one case and restored at its end. The second temporary folder lies below the
        // first and is created beforehand.
        ScopedEnv tmp("TMPDIR", c.temporary.string());
        const fs::path out = dir / c.folder;
        fs::create_directories(out);
        ASSERT_TRUE(WriteWorkbook(out / "Projects.xlsx", {{"Field Name", "North", "South", "East"},
                                                          {"Project Number", "N-1", "S-2", "E-3"},
                                                          {"Client", "Nord AG", "Süd GmbH", "Ost KG"}}));
        BRV::GenerateSetup setup = GenerateSetup();
        setup.workbook = GS::UniString::FromUtf8((out / "Projects.xlsx").string());
        setup.folder = out.string();
        const BRV::BatchSummary generated = BRV::RunGenerateBatch(setup);
        ASSERT_EQ(generated.counts.made, 3);
        EXPECT_TRUE(fs::exists(generated.report.ToUtf8()));
        // Only South's client changes between the two batches. That is why one document is updated
        // below and two are up to date.
        ASSERT_TRUE(WriteWorkbook(out / "Projects.xlsx", {{"Field Name", "North", "South", "East"},
                                                          {"Project Number", "N-1", "S-2", "E-3"},
                                                          {"Client", "Nord AG", "Süd & Co", "Ost KG"}}));
        std::vector<std::string> paths;
        bool cut = false;
        // The workbook and the report lie in the same folder but aren't Word documents, so three
        // paths are left.
        for (const BRV::ScannedDocument& d : BRV::ScanDocumentFolder(out.string(), false, 500, cut))
            paths.push_back(d.path);
        ASSERT_EQ(paths.size(), 3u);
        std::vector<BRV::Glance> glances;
        GS::UniString message;
        ASSERT_TRUE(BRV::ReadDocuments(paths, GS::UniString::FromUtf8("Project Number"), glances, message));
        BRV::ResyncSetup resync;
        resync.workbook = setup.workbook;
        resync.folder = out.string();
        const std::vector<BRV::WorkbookColumn> columns = {{"North", "N-1"}, {"South", "S-2"}, {"East", "E-3"}};
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // The numbers recorded in the documents are matched with the columns here, so the
            // order in which the scan lists the files doesn't matter.
            const BRV::ResyncMatch match = BRV::ClassifyResyncDocument(glances[i], false, false, columns,
                                                                       {{"Project Number", ""}, {"Client", ""}});
            ASSERT_EQ(match.status, BRV::DocumentStatus::WillUpdate) << paths[i];
            const auto column = static_cast<std::size_t>(match.column);
            // The column is given with its title, as for Generate, so a workbook changed in
            // between can be noticed.
            resync.documents.push_back(
                {paths[i], Core::FileNameOfPath(paths[i]), {match.column, columns[column].title}, "", false});
        }
        const BRV::BatchSummary summary = BRV::RunResyncBatch(resync);
        EXPECT_EQ(summary.counts.made, 1);
        EXPECT_EQ(summary.counts.upToDate, 2);
        // The new value stands in the document with its "&" escaped, and the backup still has the
        // old client, so the copy was taken before the document was replaced.
        EXPECT_NE(ReadZip(out / "South - Letter.docx").at("word/document.xml").find("Süd &amp; Co"), std::string::npos);
        EXPECT_NE(ReadZip(out / "BRV Backups" / BRV::TodayDateText() / "South - Letter.docx")
                      .at("word/document.xml")
                      .find("Süd GmbH"),
                  std::string::npos);
        EXPECT_EQ(fs::path(summary.report.ToUtf8()).parent_path(), out);
        EXPECT_TRUE(FilesUnder(c.temporary).empty()) << "every temporary folder is removed";
    }
}

} // namespace

namespace {

TEST(ProgressRunner, StepsReachTheWindowAndAThrowingJobIsReported)
{
    HostApi::SetHostTable(&HostSim::FunctionTable());
    HostSim::TheProcessWindow() = HostSim::ProcessWindowState();
    const GS::UniString title = GS::UniString::FromUtf8("Generate Documents");
    // The host takes pointers to the title and the number of steps, so both are variables and stay
    // alive through the call.
    const std::int32_t steps = 7;
    ASSERT_EQ(ACAPI_ProcessWindow(APIIo_InitProcessWindowID, &title, &steps), NoError);
    BRV::ProgressState state(true);
    // The job reports how many are done, and the window shows the one in hand: 4 done gives "5 of
    // 7". The five reports come without a pause between them, and none may be lost or merged.
    EXPECT_EQ(BRV::RunWithProgress(state,
                                   [&] {
                                       for (std::uint64_t i = 0; i < 5; ++i)
                                           BRV::ProgressText(state, i, 7, "D" + std::to_string(i) + ".docx");
                                   }),
              BRV::ProgressRun::Ended);
    // A reference to the window's own list, so it also shows what later runs add.
    const auto& shown = HostSim::TheProcessWindow().shown;
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.back(), "5 of 7: D4.docx");
    EXPECT_EQ(BRV::RunWithProgress(state,
                                   [&] {
                                       BRV::ProgressText(state, 5, 7, "F.docx");
                                       BRV::ProgressText(state, 6, 7, "G.docx");
                                       throw std::runtime_error("job failed");
                                   }),
              BRV::ProgressRun::Threw);
    // Five from the first run and two from the second: what the job reported before it threw still
    // reaches the window.
    EXPECT_EQ(HostSim::TheProcessWindow().shown.size(), 7u);
    // A cancel pressed in the window reaches the job's next report.
    HostSim::TheProcessWindow().cancelled = true;
    // Starts as true, so only an answer of false from the job's own report can pass the check.
    bool answered = true;
    BRV::RunWithProgress(state, [&] {
        // The loop ends when RunWithProgress has carried the window's cancel over into the state
        // while the job is still running. Without that it would wait for ever. Only then does the
        // job report, so its answer can't come before the cancel is known.
        while (!state.cancelRequested.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        answered = BRV::ProgressText(state, 7, 8, "H.docx");
    });
    EXPECT_FALSE(answered);
    ACAPI_ProcessWindow(APIIo_CloseProcessWindowID);
}

} // namespace
