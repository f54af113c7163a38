// The PE version reader against an independent reading (pefile, written by
// data/pe-oracle.py into data/pe-oracle.tsv) of real and malformed files and of
// add-on files built here with mingw-w64 (data/make-built-pe.sh); the build
// check's verdicts; truncated and garbled files.
#include "updates/VersionBlock.hpp"

#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Updates::UpdateCheck;
using TestSupport::ReadBinaryFile;
using TestSupport::TempDir;
using TestSupport::WriteBinaryFile;

const std::filesystem::path kData = TALVERO_TEST_DATA;

struct OracleRow {
    std::string file;
    bool readable = false;
    std::string version, internalName, builtForArchicad;
    bool is64 = false;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<OracleRow> ReadOracle()
{
    std::ifstream in(kData / "pe-oracle.tsv");
    std::vector<OracleRow> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 6) {
            ADD_FAILURE() << "bad oracle line: " << line;
            continue;
        }
        rows.push_back({f[0], f[1] == "1", f[2], f[3], f[4], f[5] == "1"});
    }
    return rows;
}

// The digests of the files below, as the openssl command line gives them.
const std::pair<const char*, const char*> kKnownDigests[] = {
    {"corpus/libzmq-v100-mt-4_0_4.dll", "6ff43b5053933c8f19afc985da3831bbf19af370893c18917feecdb833f415d1"},
    {"built/x64-full.apx", "5e4cc07f67749f787ff538facf1cd03cb06cb0b54ac381c9f67e1ac27bc53c45"},
};
const char* const kThreeBlocksDigest = "7c30a2f67ab6b95ac06d18c13eb5a15840d7234df4a727e3726c21be32381953";

// The file's SHA-256 from the openssl command line; the Windows build, which
// runs no program of the build machine, takes the add-on's own (held to the
// known digests above).
std::string OpenSslSha256(const std::filesystem::path& path)
{
#ifdef _WIN32
    return FileSha256Hex(path);
#else
    const auto r = TestSupport::RunCommand("openssl dgst -sha256 -r " + path.string());
    return r.output.substr(0, 64);
#endif
}

TEST(VersionBlockTest, AgreesWithTheIndependentReader)
{
    const std::vector<OracleRow> rows = ReadOracle();
    ASSERT_GE(rows.size(), 26u);
    int readable = 0;
    for (const OracleRow& row : rows) {
        SCOPED_TRACE(row.file);
        FileVersionInfo info;
        info.version = "stale";
        const bool read = ReadFileVersion(kData / row.file, info);
        ASSERT_EQ(read, row.readable);
        if (!read) {
            EXPECT_EQ(info.version, "");
            continue;
        }
        ++readable;
        EXPECT_EQ(info.version, row.version);
        EXPECT_EQ(info.internalName, row.internalName);
        EXPECT_EQ(info.builtForArchicad, row.builtForArchicad);
        EXPECT_EQ(info.is64Bit, row.is64);
    }
    EXPECT_GE(readable, 15);
}

TEST(VersionBlockTest, BuiltFilesReadAsWritten)
{
    FileVersionInfo info;
    ASSERT_TRUE(ReadFileVersion(kData / "built/x64-two-tables.apx", info));
    EXPECT_EQ(info.version, "2.0.65535.7");
    EXPECT_EQ(info.internalName, "TALVERO-One");
    EXPECT_EQ(info.builtForArchicad, "29") << "found in the second string table";
    ASSERT_TRUE(ReadFileVersion(kData / "built/x64-two-languages.apx", info));
    EXPECT_EQ(info.version, "2.0.0.0");
    EXPECT_EQ(info.internalName, "first") << "only the first language's resource is read";
    ASSERT_TRUE(ReadFileVersion(kData / "built/x86-full.apx", info));
    EXPECT_FALSE(info.is64Bit);
    EXPECT_EQ(info.version, "1.3.0.12");
}

TEST(VersionBlockTest, TruncatedAndGarbledFilesAreRefusedSafely)
{
    for (const char* name : {"built/x64-full.apx", "built/x86-full.apx", "corpus/distlib_t64.exe",
                             "corpus/corkami_version_std.exe", "corpus/libwinpthread-1_x86.dll"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBinaryFile(kData / name);
        FileVersionInfo full;
        ASSERT_TRUE(ReadVersionBlock(bytes, full));
        // A prefix reads either not at all or as the whole file does: the version
        // block is read whole or not at all.
        for (std::size_t length = 0; length < bytes.size(); length += 1 + length / 64) {
            FileVersionInfo info;
            if (ReadVersionBlock(std::string_view(bytes).substr(0, length), info)) {
                EXPECT_EQ(info.version, full.version) << length;
                EXPECT_EQ(info.internalName, full.internalName) << length;
            } else {
                EXPECT_EQ(info.version, "") << length;
            }
        }
        // Garbled bytes anywhere: every read stays inside the bytes (the sanitizer
        // build checks that), whatever it answers.
        std::uint32_t seed = 12345;
        for (int round = 0; round < 2000; ++round) {
            std::string garbled = bytes;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                const std::size_t at = (seed >> 8) % garbled.size();
                seed = seed * 1103515245u + 12345u;
                garbled[at] = static_cast<char>(seed >> 16);
            }
            FileVersionInfo info;
            ReadVersionBlock(garbled, info);
        }
    }
}

// The root node of the version block with its length cut short: whatever the
// bytes after the cut hold, no version is read from them.
TEST(VersionBlockTest, ARootNodeEndingInsideTheFixedInfoIsRefused)
{
    const std::string bytes = ReadBinaryFile(kData / "built/x64-full.apx");
    const std::string key("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0\0", 32);
    const std::size_t keyAt = bytes.find(key);
    ASSERT_NE(keyAt, std::string::npos);
    const std::size_t node = keyAt - 6;
    const std::size_t valueLength = static_cast<unsigned char>(bytes[node + 2]) |
                                    static_cast<std::size_t>(static_cast<unsigned char>(bytes[node + 3])) << 8;
    ASSERT_EQ(valueLength, 52u);
    const std::size_t value = 40; // from the node's start, after the key and its padding
    struct Cut {
        std::size_t length;
        bool readable;
    };
    // 12 and 16 leave the file version's low half (or all of it) behind the cut.
    for (const Cut cut : {Cut{value + 4, false}, Cut{value + 12, false}, Cut{value + 16, false},
                          Cut{value + valueLength - 1, false}, Cut{value + valueLength, true}}) {
        SCOPED_TRACE(cut.length);
        std::string cutShort = bytes;
        cutShort[node] = static_cast<char>(cut.length & 0xFF);
        cutShort[node + 1] = static_cast<char>(cut.length >> 8);
        FileVersionInfo info;
        EXPECT_EQ(ReadVersionBlock(cutShort, info), cut.readable);
        EXPECT_EQ(info.version, cut.readable ? "1.3.0.12" : "");
        EXPECT_EQ(info.internalName, "") << "the strings lie after the cut";
    }
}

TEST(VersionBlockTest, FileSizeBounds)
{
    TempDir dir;
    const std::string full = ReadBinaryFile(kData / "built/x64-full.apx");
    WriteBinaryFile(dir.Path() / "short", full.substr(0, 255));
    FileVersionInfo info;
    EXPECT_FALSE(ReadFileVersion(dir.Path() / "short", info));
    EXPECT_FALSE(ReadFileVersion(dir.Path() / "missing", info));
    EXPECT_FALSE(ReadFileVersion(dir.Path(), info)) << "a folder";
    // Above 256 MiB nothing is read (a sparse file holding the whole build first).
    {
        std::ofstream out(dir.Path() / "huge", std::ios::binary);
        out << full;
        out.seekp(static_cast<std::streamoff>(kMaxPeFileBytes));
        out.put('\0');
    }
    ASSERT_EQ(std::filesystem::file_size(dir.Path() / "huge"), kMaxPeFileBytes + 1);
    EXPECT_FALSE(ReadFileVersion(dir.Path() / "huge", info));
}

TEST(FileSha256Test, DigestsAgreeWithOpenSsl)
{
    TempDir dir;
    WriteBinaryFile(dir.Path() / "empty", "");
    EXPECT_EQ(FileSha256Hex(dir.Path() / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(FileSha256Hex(dir.Path() / "missing"), "");
    // Files of several 64 KiB blocks and a part.
    for (const auto& [name, digest] : kKnownDigests) {
        EXPECT_EQ(FileSha256Hex(kData / name), digest) << name;
        EXPECT_EQ(OpenSslSha256(kData / name), digest) << name;
    }
    std::string exact(3 * 65536, 'x');
    WriteBinaryFile(dir.Path() / "blocks", exact);
    EXPECT_EQ(FileSha256Hex(dir.Path() / "blocks"), kThreeBlocksDigest);
    EXPECT_EQ(OpenSslSha256(dir.Path() / "blocks"), kThreeBlocksDigest);
}

TEST(CheckStagedBuildTest, FirstDifferenceInOrder)
{
    TempDir dir;
    WriteBinaryFile(dir.Path() / "tiny", "MZ tiny");
    struct Case {
        std::filesystem::path file;
        std::string release;
        std::int32_t major;
        std::string verdict;
    };
    const Case cases[] = {
        {kData / "built/x64-full.apx", "1.3.0.12", 30, ""},
        {kData / "built/x64-none.apx", "1.3.0.12", 30, "the build has no readable version"},
        {dir.Path() / "tiny", "1.3.0.12", 30, "the build has no readable version"},
        {kData / "built/x64-two-languages.apx", "2.0.0.0", 30, "the build is another add-on (first)"},
        {kData / "built/x64-full.apx", "1.3.0.2", 30, "the build is 1.3.0.12, not 1.3.0.2"},
        {kData / "built/x64-two-tables.apx", "2.0.65535.7", 30, "the build is for Archicad 29"},
        {kData / "built/x64-no-builtfor.apx", "1.3.0.12", 30, "the build is for Archicad ?"},
        {kData / "built/x64-full.apx", "1.3.0.12", 29, "the build is for Archicad 30"},
        {kData / "built/x86-full.apx", "1.3.0.12", 30, "the build is not a 64-bit Windows add-on"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckStagedBuild(c.file, c.release, OpenSslSha256(c.file), c.major), c.verdict) << c.file;
        EXPECT_EQ(CheckStagedBuild(c.file, c.release, std::string(64, '0'), c.major),
                  "the build does not match the signed manifest")
            << c.file;
    }
    EXPECT_EQ(CheckStagedBuild(dir.Path() / "missing", "1.3.0.12", "", 30), "the build has no readable version")
        << "an unreadable file compares as the empty digest";
}

} // namespace
