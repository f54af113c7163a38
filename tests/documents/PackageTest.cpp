// The PowerShell runner and the Word package's open, copy and save, through the
// stand-in powershell.exe of the system folder.
#include "StandInFolders.hpp"

#include "brevane/BatchReport.hpp"
#include "brevane/PackageParts.hpp"
#include "brevane/PowerShellRunner.hpp"
#include "brevane/ResyncBatch.hpp"
#include "brevane/WordPackage.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>

namespace {

using namespace DocTest;
using namespace std::chrono_literals;
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;

// Each test here runs the package code on files it writes under dir (or on corpus files), then
// judges three things: the outcome or error text, the bytes of the files named, and what is left
// under temp.Path(), where the package keeps its working folders. An empty temp.Path() after a
// failed open is therefore part of the contract. Template, Values and Properties supply one
// matching set of input, so a filled document can be checked against known text.
class PackageTest : public StandInFolders {
protected:
    // Writes the template anew at each call and overwrites a file of the same name, so calls with
    // different names are needed to have two at once. Client stands in the body and the header,
    // Project Number in the body and the footer, so a save that skips one part shows up.
    fs::path Template(const std::string& name = "Letter.dotx")
    {
        const fs::path path = dir / name;
        // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(WriteZip(path, TemplateEntries({"Dear {{Client}},", "Project {{Project Number}}."},
                                                   "Head {{Client}}", "Foot {{Project Number}}")));
        return path;
    }
    static std::vector<BRV::FieldValue> Values()
    {
        // The ampersand must come out as &amp; in the XML, and the umlauts must survive as UTF-8;
        // the save test below looks for exactly that text.
        return {{"Client", "Ärzte & Söhne"}, {"Project Number", "2024-17"}};
    }
    // The save tests find these again as custom properties: North as BRV Project Column, 2024-17
    // as BRV Project Number and Letter.dotx as BRV Template.
    static BRV::DocumentProperties Properties() { return {"North", "2024-17", "Letter.dotx", "TALVERO One 1.2.0.0"}; }
};

TEST_F(PackageTest, PowerShellIsFoundInTheSystemFolderAndRefusesOtherCommands)
{
    const std::string program = BRV::FindPowerShell();
    // The path comes back already in double quotes, so arguments can be appended to it directly,
    // as the calls below do, even if the system folder has blanks in its name.
    EXPECT_EQ(program, "\"" + TalveroTest::SystemRoot() + "/System32/WindowsPowerShell/v1.0/powershell.exe\"");
    const BRV::ChildLimits limits;
    // The command line begins with the very path found above and still ends as Failed: having the
    // right program is not enough, the command behind it counts too.
    EXPECT_EQ(BRV::RunHidden(program + " -NoProfile -NonInteractive -Command \"Remove-Item C:\\\"", {}, limits).outcome,
              BRV::RunOutcome::Failed);
    EXPECT_EQ(BRV::RunPowerShellScript("Get-ChildItem", {}, limits).outcome, BRV::RunOutcome::Failed);
    EXPECT_EQ(BRV::RunHidden(program + " -Command x", {}, limits).outcome, BRV::RunOutcome::Failed);
}

TEST_F(PackageTest, ZipPathsWithBlanksAndAccentsTravelInTheChildsEnvironment)
{
    // The name holds blanks, umlauts and double quotes. On a command line the quotes would end the
    // argument early; in an environment variable they are plain characters.
    const fs::path from = dir / "Brief für Ö \"x\".docx";
    ASSERT_TRUE(WriteZip(from, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}}));
    const fs::path to = dir / "ausgepackt mit Leer zeichen";
    // The empty braces at the end of the calls are a default ChildLimits.
    ASSERT_TRUE(BRV::ZipWithPowerShell("ExtractToDirectory", from.string(), to.string(), {}).ok());
    EXPECT_EQ(TestSupport::ReadAll(to / "word" / "document.xml"), "<w:document/>");
    const fs::path packed = dir / "wieder gepackt.zip";
    ASSERT_TRUE(BRV::ZipWithPowerShell("CreateFromDirectory", to.string(), packed.string(), {}).ok());
    const auto entries = ReadZip(packed);
    EXPECT_EQ(entries.count("word/document.xml"), 1u) << "entry names use /";
    // The process's own environment was not changed to hand them over.
    EXPECT_EQ(std::getenv("BRV_ZIP_FROM"), nullptr);
}

// One run packs several trees, the pairs handed over in a list file: each
// archive holds its own tree (and unpacks into a folder of its own in one run
// again), the run ends at the first pair that fails, and a path that can't
// stand on a line of the list starts nothing.
TEST_F(PackageTest, OneRunPacksEveryPairOfItsListUpToTheFirstFailure)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* name : {"erster Baum", "zweiter Bäum"}) {
        fs::create_directories(dir / name / "word");
        // Each tree's document carries the tree's own name, so archives swapped between pairs
        // would not compare equal.
        TestSupport::WriteAll(dir / name / "word" / "document.xml",
                              std::string("<w:document>") + name + "</w:document>");
        pairs.emplace_back((dir / name).string(), (dir / (std::string(name) + ".docx")).string());
    }
    // The caller chooses where the list file goes. The following runs use the same path again, so
    // a list left by an earlier run must not get in the way of the next one.
    const std::string list = (dir / "pack list.txt").string();
    ASSERT_TRUE(BRV::PackFoldersWithPowerShell(pairs, list, {}).ok());
    for (const auto& [tree, archive] : pairs)
        EXPECT_EQ(ReadZip(archive).at("word/document.xml"),
                  TestSupport::ReadAll(fs::path(tree) / "word" / "document.xml"));

    // And back: one run unpacks each archive into a folder of its own, up to
    // the first pair that fails as well.
    std::vector<std::pair<std::string, std::string>> back;
    for (const auto& [tree, archive] : pairs)
        back.emplace_back(archive, tree + " ausgepackt");
    ASSERT_TRUE(BRV::UnpackArchivesWithPowerShell(back, list, {}).ok());
    for (std::size_t k = 0; k < pairs.size(); ++k)
        EXPECT_EQ(TestSupport::ReadAll(fs::path(back[k].second) / "word" / "document.xml"),
                  TestSupport::ReadAll(fs::path(pairs[k].first) / "word" / "document.xml"));
    // A good pair, a pair whose archive doesn't exist, and another good pair: the first must be
    // unpacked, the third must not be reached.
    back = {{pairs[0].second, (dir / "dritter").string()},
            {(dir / "no such.docx").string(), (dir / "nie").string()},
            {pairs[1].second, (dir / "vierter").string()}};
    // Failed speaks for the run as a whole. The first pair's folder is there all the same, so a
    // caller can't take Failed to mean that nothing was done.
    EXPECT_EQ(BRV::UnpackArchivesWithPowerShell(back, list, {}).outcome, BRV::RunOutcome::Failed);
    EXPECT_TRUE(fs::exists(dir / "dritter" / "word" / "document.xml"));
    EXPECT_FALSE(fs::exists(dir / "vierter")) << "the run ended at the pair that failed";

    // The archives of the first run must go before the trees are packed again; with them in place,
    // the check that the first archive exists would prove nothing.
    for (const auto& pair : pairs)
        fs::remove(pair.second);
    // The bad pair goes in at index 1, so the former second pair is now pairs[2] and is the one
    // that must stay unpacked.
    pairs.insert(pairs.begin() + 1, {(dir / "no such tree").string(), (dir / "never.docx").string()});
    EXPECT_EQ(BRV::PackFoldersWithPowerShell(pairs, list, {}).outcome, BRV::RunOutcome::Failed);
    EXPECT_TRUE(fs::exists(pairs[0].second));
    EXPECT_FALSE(fs::exists(pairs[2].second)) << "the run ended at the pair that failed";

    fs::remove(pairs[0].second);
    // With the old list gone, its absence after the next call shows that no new one was written,
    // so the refusal came before the list was made.
    fs::remove(list);
    // The list is read by lines, so this single path would be taken for two.
    EXPECT_EQ(BRV::PackFoldersWithPowerShell({{pairs[0].first, (dir / "two\nlines.docx").string()}}, list, {}).outcome,
              BRV::RunOutcome::Failed);
    EXPECT_FALSE(fs::exists(list)) << "nothing was started";
}

TEST_F(PackageTest, TheStandInsArchivesReadBackWholeAndDamagedOnesAreRefused)
{
    // What it packs, an outside reader gets back: every file, empty folders,
    // names beyond ASCII, parts that deflate and parts that don't.
    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "word" / "media");
    fs::create_directories(tree / "empty");
    std::string noise;
    // A linear congruential generator with a fixed start gives the same bytes on every run, and
    // the unsigned product wraps by definition. The top byte is taken because the low bits of such
    // a generator repeat after short periods, which deflate could exploit. 70,000 bytes are also
    // more than the 65,535 that one stored deflate block can hold.
    for (unsigned x = 1; noise.size() < 70000; x = x * 1103515245u + 12345u)
        noise += static_cast<char>(x >> 24);
    const std::map<std::string, std::string> files = {
        {"[Content_Types].xml", "<Types/>"},
        {"word/document.xml", std::string(5000, 'a') + "<w:t>Grüße</w:t>"},
        {"word/media/bild ä.png", noise},
        {"word/leer.xml", ""},
    };
    for (const auto& [name, data] : files)
        TestSupport::WriteAll(tree / fs::path(name), data);
    const fs::path packed = dir / "packed.docx";
    ASSERT_TRUE(BRV::ZipWithPowerShell("CreateFromDirectory", tree.string(), packed.string(), {}).ok());
    std::map<std::string, std::string> expected = files;
    // A folder without files can only survive as an entry of its own, with a trailing slash and no
    // data. word and word/media get no such entry, since their files already imply them.
    expected["empty/"] = "";
    EXPECT_EQ(ReadZip(packed), expected);
    EXPECT_FALSE(BRV::ZipWithPowerShell("CreateFromDirectory", tree.string(), packed.string(), {}).ok())
        << "an archive that exists is not replaced";

    // What it unpacks: archives of other writers, and damage anywhere refused.
    const std::vector<Entry> entries = {{"[Content_Types].xml", "<Types/>"},
                                        {"word/document.xml", std::string(3000, 'w') + "<w:t>x</w:t>"}};
    ASSERT_TRUE(WriteZip(dir / "good.docx", entries));
    const std::string good = TestSupport::ReadAll(dir / "good.docx");
    // One byte in the middle of the document's deflated data changed.
    const auto field = [&good](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(good[at]) |
                                        (static_cast<unsigned char>(good[at + 1]) << 8));
    };
    // A zip's local headers come before its central directory, so the first match is the name in
    // the local header. That name follows 30 fixed bytes, and the signature check on the next line
    // confirms that stepping back 30 reached the start of the header.
    const std::size_t local = good.find("word/document.xml") - 30;
    ASSERT_EQ(good.compare(local, 4, "PK\x03\x04"), 0);
    std::string flipped = good;
    // The data begins after the 30 fixed bytes, the name (length at offset 26) and the extra field
    // (length at offset 28); half of the compressed size at offset 18 leads to its middle. With a
    // 17-byte name, no extra field and 40 bytes of data that is local + 30 + 17 + 20. Only the low
    // 16 bits of the size are read, enough for 3,000 equal letters deflated. XOR with a value
    // other than zero is certain to change the byte.
    flipped[local + 30 + field(local + 26) + field(local + 28) + field(local + 18) / 2] ^= 0x55;
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // The edits work on the end record, 22 bytes when the archive has no comment: its last 2 bytes
    // are the comment length and the 4 before them the directory's offset. So replacing 2 bytes by
    // a length of 5 and "hello" keeps the archive valid, replacing 6 moves the directory to offset
    // 1, and cutting 30 removes the record altogether. The explicit lengths 7 and 6 are needed
    // because the literals contain zero bytes, at which a plain conversion to std::string would
    // stop.
    const Case cases[] = {
        {"as written", good, true},
        {"with an archive comment", good.substr(0, good.size() - 2) + std::string("\x05\0hello", 7), true},
        {"a changed byte of data", flipped, false},
        {"cut short", good.substr(0, good.size() - 30), false},
        {"its directory's offset wrong", good.substr(0, good.size() - 6) + std::string("\x01\0\0\0\0\0", 6), false},
        {"no zip at all", std::string(400, 'x'), false},
        {"empty", std::string(), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir / "case.zip";
        TestSupport::WriteAll(file, c.bytes);
        // A new folder for each case, so that files unpacked by an earlier case can't pass for the
        // result of this one.
        const fs::path out = dir / ("out" + std::to_string(++n));
        EXPECT_EQ(BRV::ZipWithPowerShell("ExtractToDirectory", file.string(), out.string(), {}).ok(), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(TestSupport::ReadAll(out / "word" / "document.xml"), entries[1].data) << c.what;
        }
    }
}

TEST_F(PackageTest, AHungPowerShellIsEndedAtTheTimeLimitOrOnCancel)
{
    // Set for the whole test, so all three runs below hang and only the limits can end them.
    ScopedEnv hang("TALVERO_POWERSHELL_FAULT", "hang");
    const fs::path from = Template();
    BRV::ChildLimits limits;
    limits.timeLimit = 700ms;
    auto start = std::chrono::steady_clock::now();
    const BRV::RunReport timed =
        BRV::ZipWithPowerShell("ExtractToDirectory", from.string(), (dir / "x").string(), limits);
    EXPECT_EQ(timed.outcome, BRV::RunOutcome::TimedOut);
    // Far above the 700 ms limit, to leave room on a slow machine, yet short enough to catch a
    // wait that doesn't end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    std::atomic<bool> cancel{true};
    // The time limit is raised to 60 s so that a return within 10 s can only come from the cancel
    // flag. The flag is already true before the call, which covers a cancel that arrives before
    // the child has started.
    limits.timeLimit = 60s;
    // The limits hold a pointer to the flag, so the flag has to outlive every run that uses them.
    limits.cancel = &cancel;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(BRV::ZipWithPowerShell("ExtractToDirectory", from.string(), (dir / "y").string(), limits).outcome,
              BRV::RunOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // Through the package: the open fails with the reason, and nothing is left.
    BRV::DocxPackage package;
    package.childLimits.timeLimit = 700ms;
    EXPECT_FALSE(package.Open(from.string(), BRV::PackageMode::Template));
    // The 0.7 s in the message is worked out from the package's own limit of 700 ms, so the two
    // have to be changed together.
    EXPECT_EQ(package.error, "Couldn't open “Letter.dotx” as a Word document (PowerShell didn't finish within 0.7 s).");
    EXPECT_TRUE(FilesUnder(temp.Path()).empty());
}

TEST_F(PackageTest, MissingPowerShellFailsTheOpen)
{
    fs::create_directories(dir / "empty" / "System32");
    // PowerShell is looked up below SystemRoot. The new root has a System32 folder but no
    // powershell.exe in it, so the failure is that of starting the program.
    ScopedEnv root("SystemRoot", (dir / "empty").string());
    BRV::DocxPackage package;
    EXPECT_FALSE(package.Open(Template().string(), BRV::PackageMode::Template));
    EXPECT_EQ(package.error, "Couldn't open “Letter.dotx” as a Word document (PowerShell couldn't be started).");
    EXPECT_TRUE(FilesUnder(temp.Path()).empty());
}

TEST_F(PackageTest, HostilePackagesAreRefusedAndLeaveNothingBehind)
{
    const std::string contentTypes = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* message; // after the quoted name
    };
    // The archives with a bad name or a link also have a content types part, so its absence can't
    // be the reason for refusing them. The deep slip begins inside the package: word goes down one
    // level and the two .. go up two, ending one level above the root. A check of the first
    // component alone would let it through.
    const Case cases[] = {
        {"zip slip", {{"[Content_Types].xml", contentTypes}, {"../escaped.txt", "x"}}, " as a Word document"},
        {"deep zip slip",
         {{"[Content_Types].xml", contentTypes}, {"word/../../escaped.txt", "x"}},
         " as a Word document"},
        {"absolute name", {{"[Content_Types].xml", contentTypes}, {"/tmp/escaped.txt", "x"}}, " as a Word document"},
        {"backslash name", {{"[Content_Types].xml", contentTypes}, {"..\\escaped.txt", "x"}}, " as a Word document"},
        {"drive name", {{"[Content_Types].xml", contentTypes}, {"C:/escaped.txt", "x"}}, " as a Word document"},
        {"link",
         {{"[Content_Types].xml", contentTypes}, {"word/document.xml", "/etc/passwd", true}},
         " contains file links"},
        {"no content types", {{"word/document.xml", "<w:document/>"}}, " as a Word document"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "hostile.docx";
        ASSERT_TRUE(WriteZip(file, c.entries)) << c.what;
        // The bytes are kept to show that a refused open leaves the user's file as it was.
        const std::string before = TestSupport::ReadAll(file);
        BRV::DocxPackage package;
        EXPECT_FALSE(package.Open(file.string(), BRV::PackageMode::Document)) << c.what;
        EXPECT_NE(package.error.find(c.message), std::string::npos) << c.what << ": " << package.error;
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << c.what;
        EXPECT_FALSE(fs::exists(dir / "escaped.txt")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/escaped.txt")) << c.what;
        EXPECT_EQ(TestSupport::ReadAll(file), before) << c.what;
    }
    // Files of other makers that are no packages: truncated, damaged, encrypted.
    for (const char* name :
         {"poi_truncated62886.docx", "poi_fuzz_5313273089884160.docx", "poi_encrypted_password-is-pass.docx"}) {
        BRV::DocxPackage package;
        const std::string path = TALVERO_TEST_DATA + "/corpus/" + name;
        EXPECT_FALSE(package.Open(path, BRV::PackageMode::Document)) << name;
        // rfind with position 0 only tests the start of the text. The reason in brackets differs
        // from file to file, so just the common beginning is compared.
        EXPECT_EQ(package.error.rfind("Couldn't open “" + std::string(name) + "” as a Word document", 0), 0u)
            << package.error;
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << name;
    }
    // The stand-in refuses them too, when asked directly.
    ASSERT_TRUE(WriteZip(dir / "slip.zip", {{"../escaped.txt", "x"}}));
    EXPECT_FALSE(
        BRV::ZipWithPowerShell("ExtractToDirectory", (dir / "slip.zip").string(), (dir / "out").string(), {}).ok());
    // Unpacked into dir/out, the entry ../escaped.txt would land exactly here.
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
}

// Text compresses far: what decides is what the parts unpack to, against the
// budget, counted as they come. Documents that fit are generated and opened
// again for a re-sync whatever their ratio; a part or a package that would
// unpack past the budget is refused with the budget's words.
TEST_F(PackageTest, DocumentsWithinTheUnpackBudgetOpenWhateverTheyCompressTo)
{
    std::string repeated;
    std::string empty;
    for (int i = 0; i < 20000; ++i) {
        // 77 characters, 20,000 times, make 1,540,000 bytes; the empty paragraphs below have 63
        // each and make 1,260,000. Both exceed the 1 MiB that the loop asks for.
        repeated += "<w:p><w:r><w:t>The quick brown fox jumps over the lazy dog.</w:t></w:r></w:p>";
        empty += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:p>";
    }
    struct Case {
        const char* what;
        std::string body;
    };
    const Case fits[] = {
        {"20,000 repeated paragraphs", repeated},
        {"20,000 empty paragraphs", empty},
        {"8 MiB of one character", std::string(8u << 20, ' ')},
    };
    for (const Case& c : fits) {
        std::vector<Entry> entries = TemplateEntries({"Dear {{Client}},"}, "Head", "Foot");
        for (Entry& e : entries) {
            if (e.name == "word/document.xml")
                e.data.insert(e.data.find("</w:body>"), c.body);
        }
        const fs::path from = dir / "Long.dotx";
        ASSERT_TRUE(WriteZip(from, entries)) << c.what;
        ASSERT_GT(c.body.size(), 1u << 20) << c.what;
        // Guards the test itself: without it, a body that barely compresses would pass and prove
        // nothing about ratios. The division is in whole numbers, so 1,540,000 bytes need a file
        // of at most 7,661.
        ASSERT_GT(c.body.size() / fs::file_size(from), 200u) << c.what;
        BRV::DocxPackage generate;
        ASSERT_TRUE(generate.Open(from.string(), BRV::PackageMode::Template)) << c.what << ": " << generate.error;
        const fs::path made = dir / "Long.docx";
        const BRV::SaveResult saved = generate.Save(Values(), Properties(), made.string());
        ASSERT_TRUE(saved.ok) << c.what << ": " << saved.error;
        BRV::DocxPackage resync;
        ASSERT_TRUE(resync.Open(made.string(), BRV::PackageMode::Document)) << c.what << ": " << resync.error;
        // Client changes from the generated value to another, so the re-sync has something to
        // write; written would stay false if the values were the same.
        EXPECT_TRUE(resync.Save({{"Client", "Other"}}, Properties(), made.string()).written) << c.what;
    }

    const std::string contentTypes = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    struct Bomb {
        const char* what;
        std::vector<Entry> entries;
        std::uint64_t entryBudget;
        std::uint64_t totalBudget;
        const char* message;
    };
    // Each case can break just one of the two budgets. In the first, 24 MiB exceed the 16 for a
    // single part but fit into the total of 32. In the second, 12 MiB twice stay below 16 each,
    // and the sum of 24 passes 20 only with the header, which is why the message names
    // word/header1.xml.
    const Bomb bombs[] = {
        {"one part at 1000:1",
         {{"[Content_Types].xml", contentTypes}, {"word/document.xml", std::string(24u << 20, '\0')}},
         16u << 20,
         32u << 20,
         "Couldn't open “bomb.docx” as a Word document (the part word/document.xml is too large: it would unpack to "
         "more than 16 MiB)."},
        {"parts that fit one by one",
         {{"[Content_Types].xml", contentTypes},
          {"word/document.xml", std::string(12u << 20, '\0')},
          {"word/header1.xml", std::string(12u << 20, '\0')}},
         16u << 20,
         20u << 20,
         "Couldn't open “bomb.docx” as a Word document (the parts are too large: with word/header1.xml they would "
         "unpack to more than 20 MiB in all)."},
    };
    for (const Bomb& b : bombs) {
        const fs::path file = dir / "bomb.docx";
        ASSERT_TRUE(WriteZip(file, b.entries)) << b.what;
        BRV::DocxPackage package;
        package.limits.maxEntryBytes = b.entryBudget;
        package.limits.maxTotalBytes = b.totalBudget;
        EXPECT_FALSE(package.Open(file.string(), BRV::PackageMode::Document)) << b.what;
        EXPECT_EQ(package.error, b.message) << b.what;
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << b.what;
    }
}

// A package read through the workbook's zip reader: a part whose local header
// names it otherwise is refused, before anything is unpacked.
TEST_F(PackageTest, APartNamedOtherwiseInItsLocalHeaderIsRefused)
{
    const fs::path file = Template();
    std::string bytes = TestSupport::ReadAll(file);
    const std::size_t at = bytes.find("word/document.xml");
    ASSERT_NE(at, std::string::npos);
    // Index 5 is the d of document, so the local header now says word/Document.xml while the
    // central directory keeps the old name. The length is unchanged, so all offsets and sizes
    // still fit and the name is the only thing that disagrees.
    bytes[at + 5] = 'D';
    TestSupport::WriteAll(file, bytes);
    BRV::DocxPackage package;
    EXPECT_FALSE(package.Open(file.string(), BRV::PackageMode::Template));
    EXPECT_EQ(package.error, "Couldn't open “Letter.dotx” as a Word document (the part word/document.xml is named "
                             "otherwise in its local header).");
    EXPECT_TRUE(FilesUnder(temp.Path()).empty());
}

TEST_F(PackageTest, CopiesAreIndependentAndCloseRemovesTheirFolders)
{
    BRV::DocxPackage original;
    ASSERT_TRUE(original.Open(Template().string(), BRV::PackageMode::Template)) << original.error;
    BRV::DocxPackage copy;
    ASSERT_TRUE(copy.OpenCopyOf(original));
    EXPECT_NE(copy.tempFolder, original.tempFolder);
    // Read before Close, so that the check afterwards doesn't depend on what Close does to the
    // member.
    const std::string first = original.tempFolder;
    original.Close();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(fs::path(copy.packageFolder) / "word" / "document.xml"));
    BRV::DocxPackage another;
    // A closed package has no folder to copy from, so this fails with a message of its own.
    EXPECT_FALSE(another.OpenCopyOf(original));
    EXPECT_EQ(another.error, "The template isn't open.");
    // Opening again first removes what the package held.
    const std::string held = copy.tempFolder;
    ASSERT_TRUE(copy.Open(Template("Other.dotx").string(), BRV::PackageMode::Document));
    EXPECT_FALSE(fs::exists(held));
}

TEST_F(PackageTest, SaveFillsEveryPartAndKeepsADatedBackupOfTheReplacedFile)
{
    BRV::DocxPackage package;
    ASSERT_TRUE(package.Open(Template().string(), BRV::PackageMode::Template)) << package.error;
    const fs::path target = dir / "North - Letter.docx";
    // Not a Word document at all: the file being replaced is backed up byte for byte, whatever it
    // holds.
    TestSupport::WriteAll(target, "old bytes");
    const BRV::SaveResult save = package.Save(Values(), Properties(), target.string());
    ASSERT_TRUE(save.ok) << save.error;
    EXPECT_TRUE(save.written);
    const fs::path backup = dir / "BRV Backups" / BRV::TodayDateText() / "North - Letter.docx";
    EXPECT_EQ(save.backupPath, backup.string());
    EXPECT_EQ(TestSupport::ReadAll(backup), "old bytes");
    EXPECT_FALSE(fs::exists(dir / "North - Letter.docx.brv-tmp"));

    const auto parts = ReadZip(target);
    EXPECT_NE(parts.at("word/document.xml").find("Ärzte &amp; Söhne"), std::string::npos);
    EXPECT_NE(parts.at("word/header1.xml").find("Ärzte &amp; Söhne"), std::string::npos);
    EXPECT_NE(parts.at("word/footer1.xml").find("2024-17"), std::string::npos);
    // The template's main part is declared with a template content type. In a .docx it has to be
    // declared as a document, so this text must be gone from the content types.
    EXPECT_EQ(parts.at("[Content_Types].xml").find("template.main+xml"), std::string::npos);
    const auto properties = BRV::ParseCustomPropertiesXml(parts.at("docProps/custom.xml"));
    EXPECT_EQ(properties.at("BRV Project Column"), "North");
    EXPECT_EQ(properties.at("BRV Template"), "Letter.dotx");
    // Readers find the custom properties through the package's relationships, so the part alone,
    // without this entry, would go unseen.
    EXPECT_NE(parts.at("_rels/.rels").find("docProps/custom.xml"), std::string::npos);

    // A second replace on the same day takes the next free backup name.
    BRV::DocxPackage again;
    ASSERT_TRUE(again.Open(target.string(), BRV::PackageMode::Document));
    // Client is new, so the file is replaced again. North - Letter.docx is already taken in
    // today's backup folder, and the number goes before the extension.
    BRV::SaveResult second =
        again.Save({{"Client", "Neu"}, {"Project Number", "2024-17"}}, Properties(), target.string());
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(fs::path(second.backupPath).filename(), "North - Letter (2).docx");
    // Nothing changed: nothing written, no backup.
    BRV::DocxPackage same;
    ASSERT_TRUE(same.Open(target.string(), BRV::PackageMode::Document));
    const auto before = fs::last_write_time(target);
    // The same values and properties as the save before. Besides the result's own flags, the
    // unchanged write time shows that the file wasn't rewritten with equal content.
    const BRV::SaveResult third =
        same.Save({{"Client", "Neu"}, {"Project Number", "2024-17"}}, Properties(), target.string());
    EXPECT_TRUE(third.ok);
    EXPECT_FALSE(third.written);
    EXPECT_TRUE(third.backupPath.empty());
    EXPECT_EQ(fs::last_write_time(target), before);
}

// Where a stopped save is stopped: its step, and whether the file of that step
// is cut short first (the process ended while it was copied).
const char* gStopAt = "";
bool gCutShort = false;

// The save calls this at each of its steps with the step's name and file. It takes its orders from
// the two variables above, which the parent sets before fork so that the child inherits them.
void StopAtStep(const char* step, const std::string& file)
{
    if (std::strcmp(step, gStopAt) != 0)
        return;
    std::error_code ec;
    // A file of 10,000 bytes is left with 5,000, as if its copy had been interrupted halfway.
    if (gCutShort)
        fs::resize_file(file, fs::file_size(file, ec) / 2, ec);
    // _exit runs no destructors and no exit handlers, so the temporary folder and copies stay
    // behind as they do when a process is killed. Status 0 tells the parent that the step was
    // really reached.
    _exit(0);
}

// A re-sync in place ended at each step of its save, as a process is ended:
// the document and every backup stay whole, and the next run removes what the
// stopped one left (its temporary copies and its temporary folder) and keeps
// its own backup under the first free name.
TEST_F(PackageTest, ASaveStoppedAtAnyStepLeavesWholeFilesAndTheNextRunClearsTheRest)
{
    struct Case {
        const char* step;
        bool cutShort;
        bool replaced;   // the stopped save had put its document in place
        bool backupKept; // and had kept its backup
    };
    // In the order of the save. Cutting short is used only where a copy is under way; the renamed
    // files of the later steps have to be whole. The last two rows show the rule: the backup is
    // kept before the document is replaced, so no moment exists at which the old content is in
    // neither place.
    const Case cases[] = {
        {"packed", false, false, false},       {"copied beside the target", true, false, false},
        {"backup copied", true, false, false}, {"backup kept", false, false, true},
        {"replaced", false, true, true},
    };
    for (const Case& c : cases) {
        // A folder for each step, so that backups of one case don't take names in another.
        const fs::path folder = dir / c.step;
        fs::create_directories(folder);
        const fs::path document = folder / "North.docx";
        {
            // The inner scope ends this package before the fork. Its temporary folder would
            // otherwise still be there and be mistaken for one left by the stopped run.
            BRV::DocxPackage generate;
            ASSERT_TRUE(generate.Open(Template().string(), BRV::PackageMode::Template)) << generate.error;
            ASSERT_TRUE(generate.Save(Values(), Properties(), document.string()).ok);
        }
        const std::string original = TestSupport::ReadAll(document);

        gStopAt = c.step;
        gCutShort = c.cutShort;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Installed in the child only, so the next run, which happens in the parent, goes
            // through all its steps.
            BRV::SetSaveStepHook(StopAtStep);
            BRV::DocxPackage resync;
            if (resync.Open(document.string(), BRV::PackageMode::Document))
                resync.Save({{"Client", "Stopped GmbH"}}, Properties(), document.string());
            _exit(1); // the save went past the step
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.step;
        const std::string stopped = TestSupport::ReadAll(document);
        // Both sides are truth values: the document must equal the original exactly when the
        // stopped save had not yet replaced it. For "backup kept" that means equal, for "replaced"
        // it means different.
        EXPECT_EQ(stopped == original, !c.replaced) << c.step;
        EXPECT_NE(ReadZip(document).count("word/document.xml"), 0u) << c.step;
        EXPECT_FALSE(FilesUnder(temp.Path()).empty()) << c.step << ": the stopped run's temporary folder";

        BRV::ResyncJobInput input;
        // Next AG is neither the generated client nor the one of the stopped run, so whichever
        // document is found has to be updated and backed up.
        input.projects = {{"North", "2024-17", {{"Client", "Next AG"}, {"Project Number", "2024-17"}}}};
        input.documents = {{document.string(), "North.docx", 0, "", false}};
        BRV::BatchResults next;
        BRV::ResyncListedDocuments(input, "v", {}, next);
        ASSERT_EQ(next.results.at(0).outcome, BRV::DocumentOutcome::Updated)
            << c.step << ": " << next.results[0].reason;
        EXPECT_NE(ReadZip(document).at("word/document.xml").find("Next AG"), std::string::npos) << c.step;

        const fs::path backups = folder / "BRV Backups" / BRV::TodayDateText();
        const std::vector<std::string> kept = FilesUnder(backups);
        // If the stopped run had kept its backup as North.docx, the next run has to step aside to
        // North (2).docx; otherwise it takes North.docx itself.
        const std::set<std::string> expected =
            c.backupKept ? std::set<std::string>{"North.docx", "North (2).docx"} : std::set<std::string>{"North.docx"};
        EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), expected) << c.step;
        // This holds in every case: the backup was made either by the stopped run from the
        // original, or by the next run from a document that was still the original.
        EXPECT_EQ(TestSupport::ReadAll(backups / "North.docx"), original) << c.step;
        if (c.backupKept) {
            // The second backup is the document as the next run found it: the original once more
            // after "backup kept", the stopped run's own result after "replaced".
            EXPECT_EQ(TestSupport::ReadAll(backups / "North (2).docx"), stopped) << c.step;
        }
        for (const std::string& name : FilesUnder(folder))
            EXPECT_EQ(name.find(".brv-tmp"), std::string::npos) << c.step << ": " << name;
        EXPECT_TRUE(FilesUnder(temp.Path()).empty()) << c.step;
    }
}

// What the next run removes is its own names only.
TEST_F(PackageTest, LeftoversAreRemovedByTheirOwnNamesOnly)
{
    const fs::path folder = dir / "out";
    const fs::path backups = folder / "BRV Backups" / "2024-01-02";
    fs::create_directories(backups);
    // Of the copies, those with .docx or .dotx in any case right before .brv-tmp are to go, also
    // inside the dated backup folder. notes.brv-tmp lacks the Word extension and
    // A.docx.brv-tmp.txt doesn't end in .brv-tmp, so both stay. The lock file with 16 hex digits
    // goes, the one with four stays.
    for (const fs::path& file : {folder / "A.docx.brv-tmp", folder / "B.DOTX.brv-tmp", backups / "A.docx.brv-tmp",
                                 folder / "A.docx", folder / "notes.brv-tmp", folder / "A.docx.brv-tmp.txt",
                                 backups / "A.docx", temp.Path() / "talvero-brv-0123456789abcdef.lock",
                                 temp.Path() / "talvero-brv-0123.lock", temp.Path() / "other.txt"})
        TestSupport::WriteAll(file, "x");
    fs::create_directories(folder / "C.docx.brv-tmp"); // a folder, not a copy
    // Only the first two names have 16 lower-case hex digits, and both go, one with a lock file
    // beside it and one without. Upper-case digits, XYZ and a foreign name are left alone.
    for (const char* name : {"talvero-brv-fedcba9876543210", "talvero-brv-0123456789abcdef", "talvero-brv-XYZ",
                             "talvero-brv-FEDCBA9876543210", "other"}) {
        fs::create_directories(temp.Path() / name / "pkg");
        TestSupport::WriteAll(temp.Path() / name / "pkg" / "part.xml", "x");
    }
    // A folder in use by a running process (this one) stays.
    std::string error;
    // This folder's name fits the pattern too, so what protects it is its use by a running
    // process. A lock file lying beside it would not be enough, as the folder 0123456789abcdef
    // shows.
    const std::string inUse = BRV::MakeTempFolder(error);
    ASSERT_FALSE(inUse.empty()) << error;

    BRV::RemoveLeftoverCopies(folder.string());
    BRV::RemoveLeftoverTempFolders();
    const std::vector<std::string> left = FilesUnder(folder);
    // FilesUnder lists folders as well as files, relative to the folder given, so the backup
    // folders appear in the set too.
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{"A.docx", "notes.brv-tmp", "A.docx.brv-tmp.txt", "C.docx.brv-tmp", "BRV Backups",
                                     "BRV Backups/2024-01-02", "BRV Backups/2024-01-02/A.docx"}));
    std::set<std::string> tops;
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        tops.insert(entry.path().filename().string());
    const std::string own = fs::path(inUse).filename().string();
    EXPECT_EQ(tops, (std::set<std::string>{"talvero-brv-0123.lock", "other.txt", "talvero-brv-XYZ",
                                           "talvero-brv-FEDCBA9876543210", "other", own, own + ".lock"}));
    // The folder and its lock file belong together and have to go together, or the temporary
    // folder would fill up with locks.
    BRV::RemoveTempFolder(inUse);
    EXPECT_FALSE(fs::exists(inUse));
    EXPECT_FALSE(fs::exists(inUse + ".lock"));
}

TEST_F(PackageTest, AFailedPackLeavesTheOldDocumentWhole)
{
    struct Case {
        const char* fault;
        std::chrono::milliseconds limit;
        const char* detail;
    };
    // Each fault names the operation it strikes, so only packing is affected. The two that fail at
    // once get 60 s, so their message can't come from the time limit; the one that hangs is ended
    // after 700 ms and says so.
    const Case cases[] = {
        {"disk-full:CreateFromDirectory", 60s, "zip failed"},
        {"fail:CreateFromDirectory", 60s, "zip failed"},
        {"hang:CreateFromDirectory", 700ms, "zip failed: PowerShell didn't finish within 0.7 s"},
    };
    const fs::path target = dir / "North - Letter.docx";
    for (const Case& c : cases) {
        TestSupport::WriteAll(target, "old bytes");
        BRV::DocxPackage package;
        ASSERT_TRUE(package.Open(Template().string(), BRV::PackageMode::Template)) << package.error;
        // Set after the open, which has to succeed for the save to be what fails.
        ScopedEnv fault("TALVERO_POWERSHELL_FAULT", c.fault);
        package.childLimits.timeLimit = c.limit;
        const BRV::SaveResult save = package.Save(Values(), Properties(), target.string());
        EXPECT_FALSE(save.ok) << c.fault;
        EXPECT_EQ(save.error,
                  std::string("Couldn't pack the document (") + c.detail + "). “North - Letter.docx” was not changed.");
        EXPECT_EQ(TestSupport::ReadAll(target), "old bytes") << c.fault;
        EXPECT_FALSE(fs::exists(dir / "North - Letter.docx.brv-tmp"));
        // Packing comes before the backup, so a failed pack must not leave even an empty backup
        // folder.
        EXPECT_FALSE(fs::exists(dir / "BRV Backups")) << c.fault;
    }
}

TEST_F(PackageTest, OtherMakersDocumentsAndTemplatesOpenAndSave)
{
    for (const char* name : {"poi_57312_hdrftr_x3.docx", "poi_60316_template.dotx", "openxmlsdk_EquityLetter.Dotx",
                             "pydocx_doc-odd-even-hdrs.docx", "mammoth_text-box.docx", "poi_Bug54849_sdt.docx",
                             "docxtemplater_tag-spanning-multiple-lines_wps.docx"}) {
        BRV::DocxPackage package;
        ASSERT_TRUE(package.Open(TALVERO_TEST_DATA + "/corpus/" + name, BRV::PackageMode::Template))
            << name << ": " << package.error;
        // The extension is added to the full name, as in poi_60316_template.dotx.docx, so every
        // target is a .docx and no two clash.
        const fs::path target = dir / (std::string(name) + ".docx");
        const BRV::SaveResult save = package.Save(Values(), Properties(), target.string());
        ASSERT_TRUE(save.ok) << name << ": " << save.error;
        const auto parts = ReadZip(target);
        EXPECT_EQ(BRV::ParseCustomPropertiesXml(parts.at("docProps/custom.xml")).at("BRV Project Number"), "2024-17")
            << name;
        // An extra check where the tool is installed; without it the test still covers opening,
        // saving and the custom properties.
        if (Have("xmllint")) {
            const fs::path unpacked = dir / (std::string(name) + ".parts");
            for (const auto& [part, bytes] : parts) {
                if (part.size() < 4 ||
                    (part.substr(part.size() - 4) != ".xml" && part.substr(part.size() - 5) != ".rels"))
                    continue;
                fs::create_directories((unpacked / part).parent_path());
                TestSupport::WriteAll(unpacked / part, bytes);
                // xmllint ends with 0 only if the part is well formed, and --nonet keeps it from
                // fetching anything. The path is quoted because names such as [Content_Types].xml
                // hold brackets that the shell would read as a pattern.
                EXPECT_EQ(Shell("xmllint --noout --nonet " + Quote((unpacked / part).string()) + " 2>/dev/null"), 0)
                    << name << " " << part;
            }
        }
    }
}

} // namespace
