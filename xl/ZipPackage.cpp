#include "xl/ZipPackage.hpp"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>

namespace XL {
namespace {
constexpr std::uint64_t kRatioFloor = 1024u * 1024u; // smaller parts are not ratio-checked

bool Locate(zip_t* archive, const std::string& name, zip_uint64_t& index)
{
    zip_int64_t found = zip_name_locate(archive, name.c_str(), 0);
    if (found < 0) {
        found = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
    }
    if (found < 0) {
        return false;
    }
    index = static_cast<zip_uint64_t>(found);
    return true;
}
} // namespace

ZipPackage::~ZipPackage()
{
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

bool ZipPackage::Open(const std::string& bytes, std::string& error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    zip_error_fini(&zerr);
    return OpenSource(source, error);
}

bool ZipPackage::OpenFile(const std::string& path, std::string& error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &zerr);
    zip_error_fini(&zerr);
    return OpenSource(source, error);
}

bool ZipPackage::OpenSource(zip_source_t* source, std::string& error)
{
    if (source == nullptr) {
        error = "not a zip archive";
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The central directory is what counts: sizes, ratio and count are checked
    // from it, each part is read to exactly its size and its CRC is checked. Local
    // headers that merely repeat the data descriptor's values (in part or whole)
    // are not a reason to refuse the archive, so the library's comparison of every
    // local header with the central directory is not asked for.
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &zerr);
    if (archive_ == nullptr) {
        error = std::string("not a readable zip archive: ") + zip_error_strerror(&zerr);
        zip_source_free(source);
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    return true;
}

bool ZipPackage::Has(const std::string& name) const
{
    zip_uint64_t index = 0;
    return archive_ != nullptr && Locate(archive_, name, index);
}

std::uint64_t ZipPackage::SizeOf(const std::string& name) const
{
    zip_uint64_t index = 0;
    zip_stat_t st;
    zip_stat_init(&st);
    if (archive_ == nullptr || !Locate(archive_, name, index) || zip_stat_index(archive_, index, 0, &st) != 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
        return 0;
    }
    return st.size;
}

bool ZipPackage::ReadPieces(const std::string& name, const std::function<bool(std::string_view)>& take,
                            std::string& error)
{
    std::string buffer;
    return ReadInto(
        name,
        [&buffer](std::size_t want) {
            buffer.resize(want);
            return buffer.data();
        },
        [&buffer, &take](std::size_t count) { return take(std::string_view(buffer.data(), count)); }, error);
}

bool ZipPackage::ReadInto(const std::string& name, const std::function<char*(std::size_t)>& space,
                          const std::function<bool(std::size_t)>& filled, std::string& error)
{
    zip_uint64_t index = 0;
    if (archive_ == nullptr || !Locate(archive_, name, index)) {
        error = "missing part " + name;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        (st.valid & ZIP_STAT_COMP_SIZE) == 0) {
        error = "unreadable part " + name;
        return false;
    }
    if (st.size > maxEntryBytes || st.size > maxTotalBytes - totalRead_) {
        error = "part too large: " + name;
        return false;
    }
    if (st.size > kRatioFloor && st.size / (st.comp_size == 0 ? 1 : st.comp_size) > maxRatio) {
        error = "part compressed beyond the accepted ratio: " + name;
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) {
        error = "unreadable part " + name;
        return false;
    }
    constexpr std::size_t kPiece = 256 * 1024;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, st.size + 1));
    std::uint64_t got = 0;
    bool ok = true;
    bool stopped = false;
    for (;;) {
        char* room = space(want);
        if (room == nullptr) {
            stopped = true;
            break;
        }
        // Reading up to the end makes the library check the CRC; a part longer
        // than its recorded size is damaged.
        const zip_int64_t n = zip_fread(file, room, want);
        if (n < 0 || (n > 0 && static_cast<std::uint64_t>(n) > st.size - got)) {
            ok = false;
            break;
        }
        if (n == 0) {
            ok = got == st.size;
            break;
        }
        got += static_cast<std::uint64_t>(n);
        if (!filled(static_cast<std::size_t>(n))) {
            stopped = true;
            break;
        }
    }
    zip_fclose(file);
    if (stopped) {
        return false;
    }
    if (!ok) {
        error = "damaged part " + name;
        return false;
    }
    if (!filled(0)) {
        return false;
    }
    totalRead_ += st.size;
    return true;
}

bool ZipPackage::CheckEntries(std::string& error, bool& link) const
{
    link = false;
    if (archive_ == nullptr) {
        error = "not a zip archive";
        return false;
    }
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
            (st.valid & ZIP_STAT_SIZE) == 0 || (st.valid & ZIP_STAT_COMP_SIZE) == 0) {
            error = "an entry can't be read";
            return false;
        }
        const std::string name = st.name;
        bool outside = name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
                       name.find(':') != std::string::npos;
        for (std::size_t at = 0; !outside && at <= name.size();) {
            const std::size_t end = std::min(name.find('/', at), name.size());
            const std::string segment = name.substr(at, end - at);
            outside = segment == ".." || segment == "." || (segment.empty() && end < name.size());
            at = end + 1;
        }
        if (outside) {
            error = "the entry " + name + " would land outside the package";
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16))) {
            error = "the entry " + name + " is a link";
            link = true;
            return false;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            error = "the entry " + name + " is encrypted";
            return false;
        }
        if (st.size > maxEntryBytes || st.size > maxTotalBytes - total) {
            error = "the entry " + name + " is larger than accepted";
            return false;
        }
        if (st.size > kRatioFloor && st.size / (st.comp_size == 0 ? 1 : st.comp_size) > maxRatio) {
            error = "the entry " + name + " is compressed beyond the accepted ratio";
            return false;
        }
        total += st.size;
    }
    return true;
}

} // namespace XL
