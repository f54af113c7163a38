/*
 * Checks that files are read whole or not at all, and that WriteFileAtomic replaces a file in one
 * step. The single-threaded tests compare contents and the names left in the folder, so a
 * forgotten temporary shows as an extra name. The concurrent tests let several writers replace one
 * target while a reader keeps looking at it. Content makes a text that names its writer and round,
 * and IsWhole builds it again from those two numbers, so that a mixed or cut text is recognised
 * without any lock.
 */
#include "core/FileIO.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using TestSupport::EntryNames;
using TestSupport::ReadAll;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;

using Names = std::set<std::string>;

TEST(ReadWholeFile, ReadsEveryByteOrLeavesOutAlone)
{
    ScratchFolder dir;
    // The length 5 is needed because the literal starts with a NUL and would otherwise give an
    // empty string. The CR LF pair would change if the file were read in text mode.
    const std::string binary = std::string("\0\x01\xff\r\n", 5) + std::string(300000, 'q');
    WriteAll(dir / "binary", binary);
    WriteAll(dir / "empty", "");
    fs::create_directory(dir / "folder");

    std::string out = "unchanged";
    EXPECT_TRUE(Core::ReadWholeFile((dir / "binary").string(), out));
    EXPECT_EQ(out, binary);
    EXPECT_TRUE(Core::ReadWholeFile((dir / "empty").string(), out));
    EXPECT_EQ(out, "");

    // Missing: the open fails. A directory: the open succeeds on Linux and the
    // read fails (EISDIR), which is a failure, not an empty success.
    for (const char* name : {"missing", "folder"}) {
        // Set again for each name, so that the second failure is judged on its own.
        out = "unchanged";
        EXPECT_FALSE(Core::ReadWholeFile((dir / name).string(), out)) << name;
        EXPECT_EQ(out, "unchanged") << name;
    }
}

TEST(WriteFileAtomic, CreatesAndReplacesLeavingNoTemporary)
{
    ScratchFolder dir;
    const std::string target = (dir / "settings.json").string();
    EXPECT_TRUE(Core::WriteFileAtomic(target, "{\"a\":1}"));
    EXPECT_EQ(ReadAll(target), "{\"a\":1}");
    EXPECT_TRUE(Core::WriteFileAtomic(target, "{}"));
    EXPECT_EQ(ReadAll(target), "{}");
    // Empty content is a valid write: the file stays and has no bytes, which differs from a
    // failure that would keep "{}".
    EXPECT_TRUE(Core::WriteFileAtomic(target, ""));
    EXPECT_EQ(ReadAll(target), "");
    const std::u8string name = (dir / u8"Größe.txt").u8string(); // a UTF-8 path on every system
    EXPECT_TRUE(Core::WriteFileAtomic(std::string(name.begin(), name.end()), "ü"));
    EXPECT_EQ(EntryNames(dir.Path()), (Names{"settings.json", "Größe.txt"}));
}

// An old temporary name of the fixed form (".<name>.tmp", as an older build left
// it) is neither used nor harmed.
TEST(WriteFileAtomic, DoesNotShareAFixedTemporaryName)
{
    ScratchFolder dir;
    WriteAll(dir / "state.json.tmp", "another writer's half");
    EXPECT_TRUE(Core::WriteFileAtomic((dir / "state.json").string(), "mine"));
    EXPECT_EQ(ReadAll(dir / "state.json"), "mine");
    EXPECT_EQ(ReadAll(dir / "state.json.tmp"), "another writer's half");
    EXPECT_EQ(EntryNames(dir.Path()), (Names{"state.json", "state.json.tmp"}));
}

// Failures that happen as root too: the rename fails on a non-empty directory;
// the temporary can't be created where the folder is missing or is a file.
TEST(WriteFileAtomic, FailureLeavesTheOldStateAndNoTemporary)
{
    ScratchFolder dir;
    fs::create_directories(dir / "target" / "inside");
    WriteAll(dir / "plain", "x");

    EXPECT_FALSE(Core::WriteFileAtomic((dir / "target").string(), "text"));
    EXPECT_TRUE(fs::is_directory(dir / "target" / "inside"));
    EXPECT_FALSE(Core::WriteFileAtomic((dir / "no-such-folder" / "file").string(), "text"));
    EXPECT_FALSE(Core::WriteFileAtomic((dir / "plain" / "file").string(), "text"));
    // This path ends in a slash and so names no file inside the folder; the write must fail
    // without leaving anything behind.
    EXPECT_FALSE(Core::WriteFileAtomic((dir / "").string() + "/", "text"));
    EXPECT_EQ(EntryNames(dir.Path()), (Names{"target", "plain"}));
    EXPECT_EQ(ReadAll(dir / "plain"), "x");
}

#ifndef _WIN32
// A write that fails part-way: the file size limit (root is bound by it too), in a
// child process so that the limit stays there.
TEST(WriteFileAtomic, FailedWriteKeepsTheOldFileWhole)
{
    ScratchFolder dir;
    const fs::path target = dir / "data.bin";
    WriteAll(target, "old content");
    // The 100000 bytes go far beyond the limit of 4096, so the write breaks off in the middle. The
    // callback gives 1 for a success and 0 for a refusal, which makes 0 the wanted result.
    const int result = TestSupport::RunWithFileSizeLimit(
        4096, [&] { return Core::WriteFileAtomic(target.string(), std::string(100000, 'n')) ? 1 : 0; });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadAll(target), "old content");
    EXPECT_EQ(EntryNames(dir.Path()), Names{"data.bin"});
}
#endif

// Content of writer w, round r: a header that names both, then a body long
// enough that a shared or torn temporary would show.
std::string Content(int writer, int round)
{
    std::string text = "writer " + std::to_string(writer) + " round " + std::to_string(round) + "|";
    // Length and letter both depend on the writer: writer 2 in round 5 gets 50000 + 15838 + 5 =
    // 65843 times "c". The step of 7919 is larger than the number of rounds, so two writers never
    // share a length.
    text.append(static_cast<std::size_t>(50000 + writer * 7919 + round), static_cast<char>('a' + writer));
    return text;
}

bool IsWhole(const std::string& text)
{
    int writer = -1, round = -1;
    // An empty or cut header doesn't yield both numbers and counts as torn.
    if (std::sscanf(text.c_str(), "writer %d round %d|", &writer, &round) != 2)
        return false;
    // Comparing with the rebuilt text catches a wrong length as well as bytes from another writer.
    return text == Content(writer, round);
}

TEST(WriteFileAtomic, ConcurrentThreadsNeverTearTheFile)
{
    if (TestSupport::UnderWine())
        GTEST_SKIP() << "Wine renames nothing over a file a reader holds (it has no POSIX rename): "
                        "a reader that never lets go stops the writers";
    ScratchFolder dir;
    const std::string target = (dir / "shared.json").string();
    ASSERT_TRUE(Core::WriteFileAtomic(target, Content(0, 0)));

    constexpr int kWriters = 6, kRounds = 40;
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value, because the loop changes it while the thread is already running;
        // the shared counters and the target are captured by reference and must live until the
        // joins.
        writers.emplace_back([&, w] {
            for (int r = 0; r < kRounds; ++r) {
                if (!Core::WriteFileAtomic(target, Content(w, r)))
                    failures.fetch_add(1);
            }
        });
    }
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::string text;
            // A read that fails is not counted as torn; the test is about the content of reads
            // that succeed.
            if (Core::ReadWholeFile(target, text)) {
                reads.fetch_add(1);
                if (!IsWhole(text))
                    torn.fetch_add(1);
            }
        }
    });
    for (std::thread& t : writers)
        t.join();
    // Set after the writers are joined, so that the reader keeps reading during all their rounds.
    // Without it the reader's loop would not end.
    done.store(true);
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    // Which writer comes last is left to chance, so the final file is checked for being whole and
    // not for a certain text.
    std::string last;
    ASSERT_TRUE(Core::ReadWholeFile(target, last));
    EXPECT_TRUE(IsWhole(last));
    EXPECT_EQ(EntryNames(dir.Path()), Names{"shared.json"});
}

#ifndef _WIN32
// The same contest between processes, where a lock or a counter in memory can't keep the writers
// apart. Temporary names must therefore differ between processes too.
TEST(WriteFileAtomic, ConcurrentProcessesNeverTearTheFile)
{
    ScratchFolder dir;
    const std::string target = (dir / "shared.json").string();
    ASSERT_TRUE(Core::WriteFileAtomic(target, Content(0, 0)));

    constexpr int kWriters = 4, kRounds = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            for (int r = 0; r < kRounds; ++r)
                failed += Core::WriteFileAtomic(target, Content(w, r)) ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    int torn = 0;
    // The parent reads while the children write, and collects their status afterwards.
    for (int i = 0; i < 400; ++i) {
        std::string text;
        if (Core::ReadWholeFile(target, text) && !IsWhole(text))
            ++torn;
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(torn, 0);
    // The names are listed after every child has ended; before that, a temporary still in use
    // could be among them.
    EXPECT_EQ(EntryNames(dir.Path()), Names{"shared.json"});
}

#endif

} // namespace
