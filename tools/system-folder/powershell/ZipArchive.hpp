#pragma once
// The zip archives of the stand-in powershell.exe, read and written over zlib
// alone, so that the program links statically and starts in a few
// milliseconds (it is started once for every document the add-on saves).
//
// Reading goes by the central directory (zip64 records included); each entry
// is read whole, its local header checked against the directory and its CRC
// and size against what the directory declares. Writing makes what
// ZipFile.CreateFromDirectory makes: deflated entries (stored only when
// deflate gains nothing), local headers that carry the sizes, "/" names with
// the UTF-8 flag when a name is not ASCII, the file's time in DOS form.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct z_stream_s;

namespace ZipArchive {

struct Entry {
    std::string name;
    std::uint16_t madeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;

    bool Encrypted() const;
    // A Unix link entry (a made-by system of Unix and a link's mode).
    bool IsLink() const;
};

class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the archive and reads its central directory; false with `error`
    // when it is no zip or its directory is damaged.
    bool Open(const std::string& path, std::string& error);
    const std::vector<Entry>& Entries() const { return entries_; }
    // The entry of exactly this name, or nullptr.
    const Entry* Find(const std::string& name) const;
    // The entry's bytes, uncompressed; false when its method is unknown or
    // it is damaged (its local header, its data, its size or its CRC).
    bool Read(const Entry& entry, std::string& data) const;

private:
    bool ReadAt(std::uint64_t offset, void* to, std::size_t size) const;

    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::vector<Entry> entries_;
    // One inflater for every entry: its window is allocated once.
    mutable z_stream_s* inflater_ = nullptr;
};

class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the archive file; false when it exists or can't be created.
    bool Create(const std::string& path);
    bool AddFile(const std::string& name, const std::string& data, std::time_t modified);
    bool AddFolder(const std::string& name, std::time_t modified);
    // Writes the central directory and closes the file; false (with why)
    // when anything could not be written.
    bool Finish(std::string& error);
    // Closes the file and removes what was written of it.
    void Discard();

private:
    bool Put(const std::string& name, const std::string& stored, std::uint16_t method, std::uint32_t crc,
             std::uint64_t size, std::uint32_t attributes, std::time_t modified);
    bool Flush();
    bool Deflate(const std::string& data, std::string& out);

    // One deflater for every entry: its window and tables are allocated once.
    z_stream_s* deflater_ = nullptr;
    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    std::uint64_t offset_ = 0;
    std::string directory_;
    std::uint64_t count_ = 0;
    int error_ = 0;
};

} // namespace ZipArchive
