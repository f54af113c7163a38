#pragma once
// Loading an add-on file as the host does: its resources from the file's
// resource section, the library with dlopen, then the host's function table in
// through SetImportedFuncAddrs and the entry points out through
// GetExportedFuncAddrs.
#include "host/api/Export.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace HostSim {

class AddOnLibrary {
public:
    // Loads `file` into TheHost(): resources, library, both tables, and the
    // add-on's own location. Null with a reason in `error` on a failure; the
    // host then holds nothing of the add-on.
    static std::unique_ptr<AddOnLibrary> Load(const std::filesystem::path& file, std::string* error);
    ~AddOnLibrary(); // unloads the library (dlclose)
    AddOnLibrary(const AddOnLibrary&) = delete;
    AddOnLibrary& operator=(const AddOnLibrary&) = delete;

    const AddOnExportTable& Entries() const { return entries_; }
    const std::filesystem::path& File() const { return file_; }
    // A symbol the library exports, null when it exports none of that name.
    void* Symbol(const char* name) const;

private:
    AddOnLibrary() = default;
    void* handle_ = nullptr;
    std::filesystem::path file_;
    AddOnExportTable entries_;
};

} // namespace HostSim
