#pragma once
// A lock file that exists only while one process holds it: opened with no
// sharing and deleted when its holder closes it (or ends). A second opener is
// refused at once, never made to wait.
#include <filesystem>

namespace Platform {

class LockFile {
public:
    LockFile() = default;
    ~LockFile() { Close(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens (creating) `path` for this process alone; false when another
    // holder has it or it can't be made. Nothing happens while one is held.
    bool TryOpen(const std::filesystem::path& path);
    // Deletes the file and lets it go; nothing when none is held.
    void Close();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

} // namespace Platform
