/*
 * Reads and writes zip archives with zlib and plain system calls. On the reading side, Open loads
 * the whole central directory into entries_; Find searches that list, and Read fetches one entry's
 * data and checks it against its sum. On the writing side, Create comes first, then AddFile and
 * AddFolder pass through Put, which appends a local record to buffer_ and its twin to directory_,
 * and Finish writes the directory behind the data. The first write error stays in error_ and stops
 * all later additions, and an archive that isn't finished is deleted.
 */
#include "ZipArchive.hpp"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZipArchive {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kUtf8Flag = 0x0800;
// In a 32-bit field of a central record this value means that the real one stands in the zip64
// field. Put writes no such field and so refuses sizes and offsets that reach it.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
// A threshold, not a cap: Put adds a whole entry first and flushes afterwards.
constexpr std::size_t kWriteBuffer = 256 * 1024;

// The Get functions join single bytes, so alignment and the host's byte order don't matter. They
// check no bounds; the caller must have done so.
std::uint16_t Get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const unsigned char* p)
{
    // The casts come before the shifts because a byte of 0x80 or more, moved up by 24 as an int,
    // would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Get64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first: 0x04034b50 goes out as the bytes 50 4B 03 04, which begin with "PK".
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The local time in the two 16-bit words of DOS (1980 at the earliest).
void DosTime(std::time_t t, std::uint16_t& time, std::uint16_t& date)
{
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        // 1 January 1980: year 0, but month 1 and day 1, since both count from 1 in DOS dates.
        date = (1 << 5) | 1;
        return;
    }
    // Seconds have only five bits and are kept in steps of two: 13:45:30 becomes 13 << 11 | 45 <<
    // 5 | 15 = 28079.
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 becomes 44 << 9 | 3 << 5 | 5 =
    // 22629.
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

std::uint32_t Crc(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool Entry::Encrypted() const
{
    // Bit 0 of the flags marks encryption; 99 is the method number that AES-encrypted entries
    // carry in place of their real one.
    return (flags & 0x0001) != 0 || method == 99;
}

bool Entry::IsLink() const
{
    // The high byte of madeBy names the host system, 3 being Unix. Only then do the upper 16 bits
    // of the attributes hold a file mode, so the host is tested first.
    return (madeBy >> 8) == 3 && S_ISLNK(static_cast<mode_t>(externalAttributes >> 16));
}

Reader::~Reader()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (inflater_ != nullptr) {
        inflateEnd(inflater_);
        delete inflater_;
    }
}

// Fills the whole range or fails. pread leaves the file position alone, so reads may come in any
// order.
bool Reader::ReadAt(std::uint64_t offset, void* to, std::size_t size) const
{
    // Compared by subtraction, because offset + size could wrap around with offsets taken from a
    // damaged archive.
    if (offset > fileSize_ || size > fileSize_ - offset)
        return false;
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Reader::Open(const std::string& path, std::string& error)
{
    // Meant for one call per Reader: an earlier descriptor isn't closed here, nor are earlier
    // entries cleared.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "No such file";
        return false;
    }
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    // Set ahead of the checks, so that the bare returns below already carry their message; it is
    // cleared only on success.
    error = "Not a zip archive";
    // The end record: in the last 22 bytes, or before a comment of up to 64 KiB.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize_, 22 + 0xFFFF);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    if (tailSize < 22 || !ReadAt(fileSize_ - tailSize, tail.data(), tail.size()))
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    std::size_t at = tail.size() - 22;
    for (;;) {
        // The comment length must lead exactly to the end of the file, which rules out most chance
        // signatures inside a comment. With a tail of 100 bytes and a comment of 10, the search
        // starts at 78 and stops at 68, as 68 + 22 + 10 = 100.
        if (Get32(t + at) == kEndSignature && at + 22 + Get16(t + at + 20) == tail.size())
            break;
        if (at == 0)
            return false;
        --at;
    }
    const std::uint64_t endOffset = fileSize_ - tailSize + at;
    std::uint64_t count = Get16(t + at + 10);
    std::uint64_t directorySize = Get32(t + at + 12);
    std::uint64_t directoryOffset = Get32(t + at + 16);
    if (Get16(t + at + 4) != 0 || Get16(t + at + 6) != 0) {
        error = "Multi-disk zip archives not supported";
        return false;
    }
    unsigned char locator[20];
    // A zip64 archive has a 20-byte locator right before the end record. It gives the offset of
    // the larger end record, whose 64-bit values replace the three read above.
    if (endOffset >= 20 && ReadAt(endOffset - 20, locator, sizeof locator) &&
        Get32(locator) == kEnd64LocatorSignature) {
        unsigned char end64[56];
        if (!ReadAt(Get64(locator + 8), end64, sizeof end64) || Get32(end64) != kEnd64Signature) {
            error = "Zip archive inconsistent";
            return false;
        }
        count = Get64(end64 + 32);
        directorySize = Get64(end64 + 40);
        directoryOffset = Get64(end64 + 48);
    }
    error = "Zip archive inconsistent";
    // Checked before memory is reserved: the directory must lie ahead of the end record, and a
    // central record takes at least 46 bytes, so a directory of 460 bytes lets a count of at most
    // 11 through.
    if (directoryOffset > endOffset || directorySize > endOffset - directoryOffset || count > directorySize / 46 + 1)
        return false;
    std::string directory(static_cast<std::size_t>(directorySize), '\0');
    if (!ReadAt(directoryOffset, directory.data(), directory.size()))
        return false;
    const auto* d = reinterpret_cast<const unsigned char*>(directory.data());
    std::size_t p = 0;
    entries_.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (p + 46 > directory.size() || Get32(d + p) != kCentralSignature)
            return false;
        Entry e;
        e.madeBy = Get16(d + p + 4);
        e.flags = Get16(d + p + 8);
        e.method = Get16(d + p + 10);
        e.crc = Get32(d + p + 16);
        e.compressedSize = Get32(d + p + 20);
        e.size = Get32(d + p + 24);
        const std::size_t nameLength = Get16(d + p + 28);
        const std::size_t extraLength = Get16(d + p + 30);
        const std::size_t commentLength = Get16(d + p + 32);
        e.externalAttributes = Get32(d + p + 38);
        e.localOffset = Get32(d + p + 42);
        if (p + 46 + nameLength + extraLength + commentLength > directory.size())
            return false;
        e.name.assign(directory, p + 46, nameLength);
        // The zip64 field holds, in this order, each value the record marks as too large.
        for (std::size_t x = p + 46 + nameLength; x + 4 <= p + 46 + nameLength + extraLength;) {
            const std::uint16_t id = Get16(d + x);
            const std::size_t length = Get16(d + x + 2);
            if (x + 4 + length > p + 46 + nameLength + extraLength)
                return false;
            if (id == kZip64ExtraId) {
                std::size_t v = x + 4;
                // Unmarked values take no room. With size and localOffset marked, size is read at
                // x + 4 and localOffset at x + 12.
                for (std::uint64_t* field : {&e.size, &e.compressedSize, &e.localOffset}) {
                    if (*field != kMax32)
                        continue;
                    if (v + 8 > x + 4 + length)
                        return false;
                    *field = Get64(d + v);
                    v += 8;
                }
            }
            x += 4 + length;
        }
        if (e.localOffset > directoryOffset)
            return false;
        entries_.push_back(std::move(e));
        p += 46 + nameLength + extraLength + commentLength;
    }
    error.clear();
    return true;
}

// Compares names byte for byte, case included, and the first of duplicates wins. The pointer leads
// into entries_ and is good only while the Reader lives.
const Entry* Reader::Find(const std::string& name) const
{
    for (const Entry& e : entries_) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

// On false, data may already be overwritten and must not be used. Although const, the method
// changes the shared inflater_, so threads can't use one Reader at once.
bool Reader::Read(const Entry& entry, std::string& data) const
{
    unsigned char local[30];
    if (!ReadAt(entry.localOffset, local, sizeof local) || Get32(local) != kLocalSignature ||
        Get16(local + 8) != entry.method)
        return false;
    // The local record has its own name and extra lengths, which can differ from the central ones.
    // The sizes come from the central directory, since a local record may leave them zero.
    const std::uint64_t start = entry.localOffset + 30 + Get16(local + 26) + Get16(local + 28);
    if (start > fileSize_ || entry.compressedSize > fileSize_ - start || entry.size >= kMax32)
        return false;
    std::string stored(static_cast<std::size_t>(entry.compressedSize), '\0');
    if (!ReadAt(start, stored.data(), stored.size()))
        return false;
    if (entry.method == kStored) {
        if (entry.compressedSize != entry.size)
            return false;
        data = std::move(stored);
    } else if (entry.method == kDeflated) {
        // Deflate packs at most 1032 to 1: a larger declared size is damage, not worth the memory.
        if (entry.size > entry.compressedSize * 1032 + 1024)
            return false;
        data.assign(static_cast<std::size_t>(entry.size), '\0');
        if (inflater_ == nullptr) {
            inflater_ = new z_stream{};
            // Negative window bits select raw deflate without zlib's header and checksum, the form
            // zip entries have. The stream is kept, and later entries only reset it.
            if (inflateInit2(inflater_, -MAX_WBITS) != Z_OK) {
                delete inflater_;
                inflater_ = nullptr;
                return false;
            }
        } else if (inflateReset(inflater_) != Z_OK) {
            return false;
        }
        z_stream& z = *inflater_;
        z.next_in = reinterpret_cast<Bytef*>(stored.data());
        z.avail_in = static_cast<uInt>(stored.size());
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = static_cast<uInt>(data.size());
        int rc = inflate(&z, Z_FINISH);
        if (rc == Z_BUF_ERROR && z.avail_out == 0) {
            // Output beyond the declared size: damaged, unless the stream ends right here.
            unsigned char probe = 0;
            z.next_out = &probe;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
        }
        // total_out counts the probe byte too: an entry declared as 100 bytes that yields 101
        // fails here.
        if (rc != Z_STREAM_END || z.total_out != entry.size)
            return false;
    } else {
        return false;
    }
    return Crc(data) == entry.crc;
}

Writer::~Writer()
{
    // Finish and Discard set fd_ to -1, so only an archive left open is deleted here.
    if (fd_ >= 0)
        Discard();
    if (deflater_ != nullptr) {
        deflateEnd(deflater_);
        delete deflater_;
    }
}

// Raw deflate of `data` at the default level; false when zlib fails.
bool Writer::Deflate(const std::string& data, std::string& out)
{
    if (deflater_ == nullptr) {
        deflater_ = new z_stream{};
        if (deflateInit2(deflater_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            delete deflater_;
            deflater_ = nullptr;
            return false;
        }
    } else if (deflateReset(deflater_) != Z_OK) {
        return false;
    }
    z_stream& z = *deflater_;
    // deflateBound gives the worst case for this stream's settings, so a single deflate call with
    // Z_FINISH can complete; the surplus is cut off below.
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    return rc == Z_STREAM_END;
}

bool Writer::Create(const std::string& path)
{
    // O_EXCL makes an existing file an error, so a later Discard can only remove a file that this
    // Writer created.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    path_ = path;
    return fd_ >= 0;
}

bool Writer::Flush()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported in its place.
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool Writer::Put(const std::string& name, const std::string& stored, std::uint16_t method, std::uint32_t crc,
                 std::uint64_t size, std::uint32_t attributes, std::time_t modified)
{
    if (fd_ < 0 || error_ != 0)
        return false;
    // The name length has 16 bits and the other fields 32; whatever doesn't fit is refused before
    // anything is appended.
    if (name.size() > 0xFFFF || size >= kMax32 || stored.size() >= kMax32 || offset_ >= kMax32) {
        error_ = EFBIG;
        return false;
    }
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    DosTime(modified, time, date);
    const std::uint16_t flags = IsAscii(name) ? 0 : kUtf8Flag;
    // The 26 bytes that both records share, in the same order. With what surrounds them, a local
    // record comes to 30 bytes and a central one to 46, before the name.
    const auto common = [&](std::string& out) {
        Put16(out, 20); // version needed: 2.0
        Put16(out, flags);
        Put16(out, method);
        Put16(out, time);
        Put16(out, date);
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(stored.size()));
        Put32(out, static_cast<std::uint32_t>(size));
        Put16(out, static_cast<std::uint32_t>(name.size()));
        Put16(out, 0); // extra field
    };
    Put32(directory_, kCentralSignature);
    Put16(directory_, 20); // made by: version 2.0 on a FAT-style system, as on Windows
    common(directory_);
    Put16(directory_, 0); // comment
    Put16(directory_, 0); // disk
    Put16(directory_, 0); // internal attributes
    Put32(directory_, attributes);
    // offset_ is still the start of this entry's local record; it moves on only after both records
    // are built.
    Put32(directory_, static_cast<std::uint32_t>(offset_));
    directory_ += name;

    Put32(buffer_, kLocalSignature);
    common(buffer_);
    buffer_ += name;
    buffer_ += stored;
    offset_ += 30 + name.size() + stored.size();
    ++count_;
    return buffer_.size() < kWriteBuffer || Flush();
}

bool Writer::AddFile(const std::string& name, const std::string& data, std::time_t modified)
{
    const std::uint32_t crc = Crc(data);
    std::string packed;
    // Data that deflate can't shrink, or fails on, is stored as it is, so an entry never grows by
    // packing.
    if (!data.empty() && Deflate(data, packed) && packed.size() < data.size())
        return Put(name, packed, kDeflated, crc, data.size(), 0x20, modified);
    return Put(name, data, kStored, crc, data.size(), 0x20, modified);
}

bool Writer::AddFolder(const std::string& name, std::time_t modified)
{
    // The closing slash is what marks an entry as a folder to readers. The name must not be empty,
    // because back() needs a character.
    return Put(name.back() == '/' ? name : name + "/", std::string(), kStored, 0, 0, 0x10, modified);
}

bool Writer::Finish(std::string& error)
{
    // The end record holds the count in 16 bits and the offsets in 32. When a limit is passed
    // without a write error, EFBIG supplies the message.
    if (fd_ < 0 || error_ != 0 || count_ > 0xFFFF || offset_ >= kMax32 || directory_.size() >= kMax32) {
        error = std::strerror(error_ != 0 ? error_ : EFBIG);
        Discard();
        return false;
    }
    // The directory follows the last entry directly, so offset_ is also its start, as the end
    // record states below.
    buffer_ += directory_;
    Put32(buffer_, kEndSignature);
    Put16(buffer_, 0);
    Put16(buffer_, 0);
    Put16(buffer_, static_cast<std::uint32_t>(count_));
    Put16(buffer_, static_cast<std::uint32_t>(count_));
    Put32(buffer_, static_cast<std::uint32_t>(directory_.size()));
    Put32(buffer_, static_cast<std::uint32_t>(offset_));
    Put16(buffer_, 0);
    // close is checked as well, because some file systems report a failed write only then.
    if (!Flush() || ::close(fd_) != 0) {
        if (error_ == 0)
            error_ = errno;
        fd_ = -1;
        error = std::strerror(error_);
        ::unlink(path_.c_str());
        return false;
    }
    fd_ = -1;
    return true;
}

void Writer::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second call, or the destructor after it, do nothing.
        fd_ = -1;
        ::unlink(path_.c_str());
    }
}

} // namespace ZipArchive
