#pragma once
// One host call of the add-on's: recorded in TheHost().record when it begins,
// finished with its result. A failure asked for through the record's rules is
// answered before the call does anything.
#include "hostsim/Host.hpp"

#include <string>
#include <utility>
#include <vector>

namespace HostSim {

class CallScope {
public:
    CallScope(const char* name, std::vector<std::string> args)
        : injected_(TheHost().record.InjectedFailure(name, args)),
          index_(TheHost().record.Begin(name, std::move(args), PhaseName(TheHost().phase)))
    {}
    bool Injected() const { return injected_ != NoError; }
    GSErrCode Fail()
    {
        TheHost().record.Finish(index_, injected_, true);
        return injected_;
    }
    GSErrCode Done(GSErrCode result)
    {
        TheHost().record.Finish(index_, result);
        return result;
    }

private:
    GSErrCode injected_;
    std::size_t index_;
};

} // namespace HostSim
