#include "hostsim/CallRecord.hpp"

#include <algorithm>

namespace HostSim {

std::string HostCall::Signature() const
{
    std::string text = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += args[i];
    }
    return text + ")";
}

std::string HostCall::Text() const
{
    std::string text = Signature() + " = " + std::to_string(result);
    if (injected)
        text += " (injected)";
    return text;
}

std::size_t CallRecord::Begin(std::string name, std::vector<std::string> args, std::string phase)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(HostCall{std::move(name), std::move(args), NoError, false, std::move(phase)});
    return calls_.size() - 1;
}

void CallRecord::Finish(std::size_t index, GSErrCode result, bool injected)
{
    std::lock_guard lock(mutex_);
    if (index < calls_.size()) {
        calls_[index].result = result;
        calls_[index].injected = injected;
    }
}

std::vector<HostCall> CallRecord::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> CallRecord::Signatures() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const HostCall& call : calls_)
        out.push_back(call.Signature());
    return out;
}

std::vector<std::string> CallRecord::SignaturesIn(const std::string& phase) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const HostCall& call : calls_)
        if (call.phase == phase)
            out.push_back(call.Signature());
    return out;
}

std::size_t CallRecord::Count() const
{
    std::lock_guard lock(mutex_);
    return calls_.size();
}

void CallRecord::Clear()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void CallRecord::FailCall(const std::string& name, GSErrCode code, std::optional<std::string> firstArg)
{
    std::lock_guard lock(mutex_);
    if (code == NoError) {
        std::erase_if(rules_, [&](const Rule& rule) { return rule.name == name; });
        return;
    }
    rules_.push_back(Rule{name, code, std::move(firstArg)});
}

void CallRecord::ClearFailures()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

GSErrCode CallRecord::InjectedFailure(const std::string& name, const std::vector<std::string>& args) const
{
    std::lock_guard lock(mutex_);
    // The latest matching rule wins.
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (it->name != name)
            continue;
        if (it->firstArg && (args.empty() || args.front() != *it->firstArg))
            continue;
        return it->code;
    }
    return NoError;
}

} // namespace HostSim
