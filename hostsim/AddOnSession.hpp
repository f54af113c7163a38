#pragma once
// The host's dealings with one loaded add-on, in the host's order: on start
// CheckEnvironment, RegisterInterface, Initialize; on stop FreeData, after
// which the host forgets everything the add-on registered. The entry points
// come from a loaded library or, in tests, straight from linked code.
#include "host/api/Export.hpp"

namespace HostSim {

class AddOnSession {
public:
    explicit AddOnSession(const AddOnExportTable& entries);
    ~AddOnSession(); // stops the add-on if it still runs

    // True when the add-on runs: CheckEnvironment answered a type the host
    // loads and RegisterInterface succeeded. Initialize's result does not
    // decide it (the host keeps an add-on whose Initialize failed, and calls
    // its FreeData at the end).
    bool Start();
    // FreeData, once, for an add-on whose RegisterInterface was called; then
    // the host drops the add-on's registrations, handlers, timers and queued
    // work. Answers FreeData's result (0 when it was not called).
    GSErrCode Stop();

    bool Running() const { return running_; }
    API_AddonType AddOnType() const { return addOnType_; }
    const API_EnvirParams& Environment() const { return envir_; }
    GSErrCode RegisterResult() const { return registerResult_; }
    GSErrCode InitializeResult() const { return initializeResult_; }
    bool FreeDataCalled() const { return freeDataCalled_; }

private:
    AddOnExportTable entries_;
    API_EnvirParams envir_;
    API_AddonType addOnType_ = APIAddon_Unknown;
    GSErrCode registerResult_ = NoError;
    GSErrCode initializeResult_ = NoError;
    bool registered_ = false; // RegisterInterface was called
    bool running_ = false;
    bool freeDataCalled_ = false;
};

} // namespace HostSim
