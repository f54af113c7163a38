/*
 * Reads facts out of a Windows PE file's raw bytes and compares a staged build with what a release
 * promises. CheckStagedBuild hashes the file, then ReadFileVersion loads it whole and
 * ReadVersionBlock walks headers, section table, resource tree and version nodes in that order, as
 * each step yields the position the next one starts from. Positions are 64-bit file offsets, so
 * sums of 32-bit fields from the file don't wrap. Reads go through Bytes, which answers 0 past its
 * limit, and the walkers treat such zeros as "not found" or "end of list".
 */
#include "updates/VersionBlock.hpp"

#include "core/Text.hpp"
#include "platform/Crypto.hpp"
#include "platform/Files.hpp"

#include <algorithm>

namespace Updates::UpdateCheck {

namespace {

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

std::uint64_t Align4(std::uint64_t position)
{
    // Adding 3 and clearing the two low bits rounds up: 41 becomes 44, while 44 stays 44.
    return (position + 3) & ~std::uint64_t{3};
}

// Little-endian reads that give 0 when they would pass `limit`.
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const { return bytes_.size(); }
    std::uint32_t U16(std::uint64_t at, std::uint64_t limit) const { return Read(at, 2, limit); }
    std::uint32_t U32(std::uint64_t at, std::uint64_t limit) const { return Read(at, 4, limit); }
    std::uint32_t U16(std::uint64_t at) const { return Read(at, 2, Size()); }
    std::uint32_t U32(std::uint64_t at) const { return Read(at, 4, Size()); }

private:
    std::uint32_t Read(std::uint64_t at, unsigned width, std::uint64_t limit) const
    {
        // A limit taken from the file may lie past the data, so the real size caps it.
        limit = std::min<std::uint64_t>(limit, Size());
        // The first test must come before the subtraction: with `at` beyond `limit` the unsigned
        // difference would wrap to a huge number and let the read through.
        if (at > limit || limit - at < width)
            return 0;
        std::uint32_t value = 0;
        // Goes from the highest byte down, so the bytes 0B 02 give 0x02 first and then 0x020B. The
        // cast keeps bytes from 0x80 up from being sign-extended.
        for (unsigned i = width; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at + i)]);
        return value;
    }
    std::string_view bytes_;
};

// UTF-16 text from `at` up to the first NUL unit or `end`; `textEnd` gets the
// position after that NUL (or `end` when there is none).
std::string Utf16Text(const Bytes& bytes, std::uint64_t at, std::uint64_t end, std::uint64_t& textEnd)
{
    std::string out;
    textEnd = end;
    // Stops when fewer than two bytes are left, so an odd trailing byte is ignored. With `at` at
    // or past `end` the result is empty.
    for (std::uint64_t p = at; p + 2 <= end; p += 2) {
        const std::uint32_t unit = bytes.U16(p, end);
        if (unit == 0) {
            textEnd = p + 2;
            break;
        }
        Core::AppendUtf8(out, unit); // each unit on its own, as the file holds it
    }
    return out;
}

// One node of the version block.
struct Node {
    std::uint64_t start = 0;
    std::uint64_t end = 0; // start + wLength
    std::uint32_t valueLength = 0;
    std::uint64_t valueStart = 0; // first multiple of 4 after the key's NUL
    std::string key;
};

// Reads the node at `at`: three 16-bit fields (length, value length, type), then the key. False
// ends the callers' loops over sibling nodes; `limit` is the parent's end, so a child can't reach
// outside its parent.
bool ReadNode(const Bytes& bytes, std::uint64_t at, std::uint64_t limit, Node& node)
{
    if (limit < at + 6)
        return false;
    const std::uint32_t length = bytes.U16(at, limit);
    // A length below the 6-byte header is refused. This also keeps the sibling loops finite, since
    // each accepted node moves the position on by at least 6 bytes.
    if (length <= 5 || at + length > limit)
        return false;
    node.start = at;
    node.end = at + length;
    node.valueLength = bytes.U16(at + 2, limit);
    std::uint64_t keyEnd = 0;
    node.key = Utf16Text(bytes, at + 6, node.end, keyEnd);
    node.valueStart = Align4(keyEnd);
    return true;
}

// The file offset of an RVA by the section table; false when no section holds it.
bool MapRva(const Bytes& bytes, std::uint64_t sections, std::uint32_t count, std::uint32_t rva, std::uint64_t& offset)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t header = sections + 40ull * i;
        if (header + 40 > bytes.Size())
            return false;
        const std::uint32_t virtualSize = bytes.U32(header + 8);
        const std::uint32_t virtualAddress = bytes.U32(header + 12);
        const std::uint32_t rawSize = bytes.U32(header + 16);
        const std::uint32_t rawPointer = bytes.U32(header + 20);
        // The larger of the two sizes counts as the section's extent. With virtualAddress 0x3000
        // and rawPointer 0x1200, the RVA 0x3010 maps to 0x1210. The offset isn't compared with the
        // file size here; FindVersionResource does that for the block, and reads through Bytes
        // give 0 beyond the end.
        if (virtualAddress <= rva && rva - virtualAddress < std::max(virtualSize, rawSize)) {
            offset = std::uint64_t{rawPointer} + (rva - virtualAddress);
            return true;
        }
    }
    return false;
}

// The version block's position and size: the first RT_VERSION entry of the
// resource root, and the first entry of each level below it.
bool FindVersionResource(const Bytes& bytes, std::uint64_t root, std::uint64_t sections, std::uint32_t count,
                         std::uint64_t& blockStart, std::uint64_t& blockEnd)
{
    // A resource directory has a 16-byte header with its counts of named and numbered entries at
    // 12 and 14; entries of 8 bytes follow. A root outside the file reads as no entries.
    const std::uint32_t rootEntries = bytes.U16(root + 12) + bytes.U16(root + 14);
    std::uint64_t typeDirectory = 0;
    bool found = false;
    for (std::uint32_t i = 0; i < rootEntries && !found; ++i) {
        const std::uint64_t entry = root + 16 + 8ull * i;
        if (entry + 8 > bytes.Size())
            return false;
        // Named entries come first and have the top bit set in this field, so they can't equal 16
        // by chance.
        if (bytes.U32(entry) == kRtVersion) {
            const std::uint32_t offset = bytes.U32(entry + 4);
            if ((offset & kSubdirectoryBit) == 0)
                return false;
            typeDirectory = root + (offset & ~kSubdirectoryBit);
            found = true;
        }
    }
    if (!found)
        return false;
    // Second level (name): its first entry must be a directory.
    if (bytes.U16(typeDirectory + 12) + bytes.U16(typeDirectory + 14) == 0)
        return false;
    const std::uint32_t nameOffset = bytes.U32(typeDirectory + 16 + 4);
    if ((nameOffset & kSubdirectoryBit) == 0)
        return false;
    const std::uint64_t languageDirectory = root + (nameOffset & ~kSubdirectoryBit);
    // Third level (language): its first entry must be a data entry.
    if (bytes.U16(languageDirectory + 12) + bytes.U16(languageDirectory + 14) == 0)
        return false;
    const std::uint32_t dataOffset = bytes.U32(languageDirectory + 16 + 4);
    if ((dataOffset & kSubdirectoryBit) != 0)
        return false;
    // Offsets inside the tree count from the resource root, but the data entry itself holds an
    // RVA, which has to go through the section table again.
    const std::uint64_t dataEntry = root + dataOffset;
    if (dataEntry + 8 > bytes.Size())
        return false;
    const std::uint32_t rva = bytes.U32(dataEntry);
    const std::uint32_t size = bytes.U32(dataEntry + 4);
    if (!MapRva(bytes, sections, count, rva, blockStart))
        return false;
    // Compares by subtraction after the first test, so the whole block is known to lie inside the
    // file before its end is computed.
    if (blockStart > bytes.Size() || bytes.Size() - blockStart < size)
        return false;
    blockEnd = blockStart + size;
    return true;
}

// Collects the two wanted strings from one language's table. Other keys are passed over, and a key
// that comes again, here or in a later table, overwrites the earlier value.
void ReadStrings(const Bytes& bytes, const Node& table, FileVersionInfo& info)
{
    Node string;
    for (std::uint64_t at = table.valueStart; ReadNode(bytes, at, table.end, string); at = Align4(string.end)) {
        std::uint64_t ignored = 0;
        if (string.key == "InternalName")
            info.internalName = Utf16Text(bytes, string.valueStart, string.end, ignored);
        else if (string.key == "BuiltForArchicad")
            info.builtForArchicad = Utf16Text(bytes, string.valueStart, string.end, ignored);
    }
}

} // namespace

// Every return of false comes before the first field is filled, so a failed read leaves `info` in
// its reset state.
bool ReadVersionBlock(std::string_view data, FileVersionInfo& info)
{
    info = FileVersionInfo{};
    const Bytes bytes(data);
    // The lower bound also guarantees that the two signature bytes and the header offset at 60
    // exist.
    if (bytes.Size() < kMinPeFileBytes || bytes.Size() > kMaxPeFileBytes)
        return false;
    if (data[0] != 'M' || data[1] != 'Z')
        return false;
    const std::uint64_t pe = bytes.U32(60);
    // 24 bytes are the 4-byte signature and the 20-byte COFF header read next.
    if (pe > bytes.Size() || bytes.Size() - pe < 24 ||
        data.substr(static_cast<std::size_t>(pe), 4) != std::string_view("PE\0\0", 4))
        return false;
    const std::uint32_t machine = bytes.U16(pe + 4);
    const std::uint32_t sectionCount = bytes.U16(pe + 6);
    const std::uint32_t optionalSize = bytes.U16(pe + 20);
    const std::uint64_t optional = pe + 24;
    const std::uint32_t magic = bytes.U16(optional);
    if (magic != 0x10B && magic != 0x20B)
        return false;
    // The data directories start at 96 in a 32-bit optional header (0x10B) and at 112 in a 64-bit
    // one (0x20B). The resource directory is the third, 8 bytes each: 96 + 16 = 112 and 112 + 16 =
    // 128.
    const std::uint32_t resourceRva = bytes.U32(optional + (magic == 0x10B ? 112 : 128));
    if (resourceRva == 0)
        return false;
    // The section table follows the optional header, whose size is taken from the COFF header
    // because it varies.
    const std::uint64_t sections = optional + optionalSize;
    std::uint64_t root = 0;
    if (!MapRva(bytes, sections, sectionCount, resourceRva, root))
        return false;
    std::uint64_t blockStart = 0;
    std::uint64_t blockEnd = 0;
    if (!FindVersionResource(bytes, root, sections, sectionCount, blockStart, blockEnd))
        return false;

    Node top;
    // The fixed file info lies whole inside the root node: a node that ends
    // inside it holds no version to read.
    if (!ReadNode(bytes, blockStart, blockEnd, top) || top.key != "VS_VERSION_INFO" || top.valueLength < 16 ||
        top.valueStart + top.valueLength > top.end || bytes.U32(top.valueStart, top.end) != kFixedFileInfoSignature)
        return false;
    const std::uint32_t versionMs = bytes.U32(top.valueStart + 8, top.end);
    const std::uint32_t versionLs = bytes.U32(top.valueStart + 12, top.end);
    info.version = std::to_string(versionMs >> 16) + "." + std::to_string(versionMs & 0xFFFF) + "." +
                   std::to_string(versionLs >> 16) + "." + std::to_string(versionLs & 0xFFFF);
    info.is64Bit = machine == 0x8664;

    Node child;
    // The children follow the fixed info. A malformed child ends the walk but not the read: the
    // version stands and the strings may stay empty.
    for (std::uint64_t at = Align4(top.valueStart + top.valueLength); ReadNode(bytes, at, top.end, child);
         at = Align4(child.end)) {
        if (child.key != "StringFileInfo")
            continue;
        Node table;
        for (std::uint64_t t = child.valueStart; ReadNode(bytes, t, child.end, table); t = Align4(table.end))
            ReadStrings(bytes, table, info);
    }
    return true;
}

// The size is checked before the read so that an oversized file is never pulled into memory.
bool ReadFileVersion(const std::filesystem::path& path, FileVersionInfo& info)
{
    // Needed here as well, because the returns below come before ReadVersionBlock could reset it.
    info = FileVersionInfo{};
    const Platform::FileStatus status = Platform::GetFileStatus(path);
    if (!status.IsRegular() || status.size < kMinPeFileBytes || status.size > kMaxPeFileBytes)
        return false;
    std::string bytes;
    if (Platform::ReadFileBytes(path, bytes))
        return false;
    return ReadVersionBlock(bytes, info);
}

std::string FileSha256Hex(const std::filesystem::path& path, const std::atomic<bool>* cancel)
{
    Platform::Sha256Digest digest{};
    if (!Platform::FileSha256(path, digest, cancel))
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // High half first: 0xA7 becomes "a7".
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

// The hash comes first, so the PE parser isn't run on a file whose bytes differ from the expected
// ones.
std::string CheckStagedBuild(const std::filesystem::path& path, std::string_view releaseVersion,
                             std::string_view expectedSha256, std::int32_t archicadMajor,
                             const std::atomic<bool>* cancel)
{
    // A plain text comparison: the expected hash must be in lower case, as FileSha256Hex writes
    // it.
    if (FileSha256Hex(path, cancel) != expectedSha256)
        return "the build does not match the signed manifest";
    FileVersionInfo info;
    if (!ReadFileVersion(path, info))
        return "the build has no readable version";
    if (info.internalName != "TALVERO-One")
        return "the build is another add-on (" + info.internalName + ")";
    if (info.version != releaseVersion)
        return "the build is " + info.version + ", not " + std::string(releaseVersion);
    if (info.builtForArchicad != std::to_string(archicadMajor))
        return "the build is for Archicad " +
               (info.builtForArchicad.empty() ? std::string("?") : info.builtForArchicad);
    if (!info.is64Bit)
        return "the build is not a 64-bit Windows add-on";
    return {};
}

} // namespace Updates::UpdateCheck
