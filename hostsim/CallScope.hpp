#pragma once
// One host call of the add-on's: recorded in TheHost().record when it begins,
// finished with its result. A failure asked for through the record's rules is
// answered before the call does anything.
#include "hostsim/Host.hpp"

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HostSim {

class CallScope {
public:
    // The arguments' text is copied into the record before the constructor
    // returns, so temporaries may be passed.
    CallScope(const char* name, std::initializer_list<CallArg> args)
        : start_(std::chrono::steady_clock::now()), injected_(TheHost().record.InjectedFailure(name, args)),
          index_(TheHost().record.Begin(name, args, CallPhaseName()))
    {
        ++Depth();
    }
    CallScope(const char* name, const std::vector<std::string>& args)
        : start_(std::chrono::steady_clock::now()), injected_(TheHost().record.InjectedFailure(name, args)),
          index_(TheHost().record.Begin(name, args, CallPhaseName()))
    {
        ++Depth();
    }
    ~CallScope()
    {
        if (--Depth() == 0)
            TheHost().record.AddHostTime(SinceStart());
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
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
    // Runs the add-on's code that the call hands control to (a command's
    // function): its time is the add-on's, and the host calls it makes count
    // as calls of their own.
    template <typename AddOnCode>
    auto RunAddOnCode(AddOnCode&& code)
    {
        const int depth = Depth();
        if (depth == 1)
            TheHost().record.AddHostTime(SinceStart());
        Depth() = 0;
        auto result = code();
        Depth() = depth;
        start_ = std::chrono::steady_clock::now();
        return result;
    }

private:
    std::int64_t SinceStart() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    // The host calls running now on this thread.
    static int& Depth()
    {
        static thread_local int depth = 0;
        return depth;
    }
    std::chrono::steady_clock::time_point start_;
    GSErrCode injected_;
    std::size_t index_;
};

} // namespace HostSim
