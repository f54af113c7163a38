/*
 * Brings an add-on into the one shared Host in a fixed order: resource text read from the file
 * itself, then dlopen, then the two table calls, each step checked before the next. Load fills a
 * partly built AddOnLibrary as it goes, so an early return destroys it and the destructor closes
 * any handle already opened. Pointers taken from the library hold only while it stays loaded.
 */
#include "hostsim/AddOnLibrary.hpp"

#include "hostsim/ElfSection.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <cstring>
#include <dlfcn.h>

namespace HostSim {

namespace {

template <typename Proc>
Proc LookUp(void* handle, const char* name)
{
    // The one sanctioned way from a dlsym result to a function pointer.
    Proc proc = nullptr;
    void* symbol = dlsym(handle, name);
    // The byte copy needs both pointers to be the same size; a missing symbol comes through as
    // null.
    static_assert(sizeof proc == sizeof symbol);
    std::memcpy(&proc, &symbol, sizeof proc);
    return proc;
}

bool Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

} // namespace

std::unique_ptr<AddOnLibrary> AddOnLibrary::Load(const std::filesystem::path& file, std::string* error)
{
    Host& host = TheHost();
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    std::unique_ptr<AddOnLibrary> lib(new AddOnLibrary());
    // An absolute path contains a slash, so dlopen opens this very file instead of searching the
    // library path for a bare name.
    lib->file_ = ec ? file : absolute;

    const std::optional<std::string> resourceText = ReadElfSection(lib->file_, kResourceSectionName, error);
    if (!resourceText)
        return nullptr;
    if (!host.resources.AddText(*resourceText, lib->file_.string() + " " + std::string(kResourceSectionName), error))
        return nullptr;

    // Undoes the host's side once resources are in; `lib` closes the library as it goes out of
    // scope.
    auto unload = [&](const std::string& why) {
        Fail(error, why);
        host.resources.Clear();
        host.addOnFile.clear();
        return nullptr;
    };

    lib->handle_ = dlopen(lib->file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib->handle_ == nullptr) {
        // dlerror clears its message when read, so it is called once and kept.
        const char* why = dlerror();
        return unload(lib->file_.string() + ": " + (why != nullptr ? why : "can't be loaded"));
    }
    const auto setImported = LookUp<SetImportedFuncAddrsProc>(lib->handle_, kSetImportedFuncAddrsName);
    const auto getExported = LookUp<GetExportedFuncAddrsProc>(lib->handle_, kGetExportedFuncAddrsName);
    if (setImported == nullptr || getExported == nullptr)
        return unload(lib->file_.string() + ": exports no GetExportedFuncAddrs or SetImportedFuncAddrs");

    // Set before the two calls below, so the location is already in place while they run.
    host.addOnFile = lib->file_;
    GSErrCode err = setImported(&FunctionTable());
    if (err != NoError)
        return unload("SetImportedFuncAddrs answered " + std::to_string(err));
    err = getExported(&lib->entries_);
    if (err != NoError)
        return unload("GetExportedFuncAddrs answered " + std::to_string(err));
    const AddOnExportTable& e = lib->entries_;
    if (e.checkEnvironment == nullptr || e.registerInterface == nullptr || e.initialize == nullptr ||
        e.freeData == nullptr)
        return unload("GetExportedFuncAddrs left an entry point empty");
    return lib;
}

AddOnLibrary::~AddOnLibrary()
{
    if (handle_ != nullptr)
        dlclose(handle_);
}

void* AddOnLibrary::Symbol(const char* name) const
{
    return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

} // namespace HostSim
