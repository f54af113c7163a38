#pragma once
// An advisory lock on a lock file, held for the length of a scope, that makes
// the read-change-write of a file shared by several processes one step.
#include <filesystem>

namespace Platform {

class FileLock {
public:
    // Creates the lock file when missing and waits for the exclusive lock. When
    // the file can't be opened or locked the scope runs without a lock (Held()
    // is false).
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace Platform
