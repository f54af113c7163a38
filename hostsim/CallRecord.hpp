#pragma once
// The record of every call the add-on makes into the host, and the failures a
// test or a session asks the host to answer with. Safe to use from any thread:
// CallFromEventLoop comes from the add-on's worker thread. A call is kept in a
// few bytes (its name and phase by number, its arguments' text in one shared
// buffer) and made into text only when the record is read.
#include "host/gs/Guid.hpp"
#include "host/gs/Types.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace HostSim {

struct HostCall {
    std::string name;              // the entry of the host's function table
    std::vector<std::string> args; // each argument as text
    GSErrCode result = NoError;
    bool injected = false; // the result was a failure asked for
    std::string phase;     // the entry point the add-on was in ("running" between them)

    // "RegisterMenu(32500, 0, 0, 0)": what a test compares.
    std::string Signature() const;
    // The signature, then " = " and the result; " (injected)" for a failure asked for.
    std::string Text() const;
};

// One argument of a call as it is recorded: its text, or a guid kept as its
// bytes and written out only when the record is read. It refers to what it
// was made from, so it lives no longer than the statement that makes it.
class CallArg {
public:
    CallArg(const char* text) : text_(text) {}
    CallArg(std::string_view text) : text_(text) {}
    CallArg(const std::string& text) : text_(text) {}
    static CallArg Guid(const GS::Guid& guid)
    {
        CallArg arg{std::string_view{}};
        arg.guid_ = &guid;
        return arg;
    }
    const GS::Guid* AsGuid() const { return guid_; }
    std::string_view Text() const { return text_; }
    std::string ToString() const { return guid_ != nullptr ? guid_->ToString() : std::string(text_); }

private:
    std::string_view text_;
    const GS::Guid* guid_ = nullptr;
};

class CallRecord {
public:
    // Appends a call (result still open) and returns its index.
    std::size_t Begin(std::string_view name, std::initializer_list<CallArg> args, std::string_view phase = {});
    std::size_t Begin(std::string_view name, const std::vector<std::string>& args, std::string_view phase = {});
    void Finish(std::size_t index, GSErrCode result, bool injected = false);

    std::vector<HostCall> Calls() const;
    std::vector<std::string> Signatures() const;
    // The signatures of the calls made in `phase`.
    std::vector<std::string> SignaturesIn(const std::string& phase) const;
    // Whether a call of this signature was made.
    bool HasSignature(std::string_view signature) const;
    std::size_t Count() const;
    void Clear();

    // The time spent inside the host's calls (the outermost call of a nest
    // counts), nanoseconds since the last reset.
    void AddHostTime(std::int64_t nanoseconds) { hostTime_ += nanoseconds; }
    std::int64_t HostTime() const { return hostTime_; }
    void ResetHostTime() { hostTime_ = 0; }

    // Calls of `name` answer `code` without doing anything. With `firstArg`,
    // only calls whose first argument reads exactly so. A code of 0 removes
    // every rule for `name`.
    void FailCall(const std::string& name, GSErrCode code, std::optional<std::string> firstArg = std::nullopt);
    void ClearFailures();
    // The failure asked for this call, 0 when it is to run.
    GSErrCode InjectedFailure(std::string_view name, std::initializer_list<CallArg> args) const;
    GSErrCode InjectedFailure(std::string_view name, const std::vector<std::string>& args) const;

private:
    struct Entry {
        std::uint32_t name;  // index into names_
        std::uint32_t phase; // index into names_
        std::size_t args;    // where the arguments begin in text_: each a length (or kGuidArg and the
                             // guid's 16 bytes), then its bytes
        std::uint32_t argCount;
        GSErrCode result;
        bool injected;
    };
    template <typename Args>
    std::size_t BeginLocked(std::string_view name, const Args& args, std::string_view phase);
    GSErrCode FailureFor(std::string_view name, const CallArg* firstArg) const;
    std::uint32_t NameId(std::string_view name);
    HostCall MakeCall(const Entry& entry) const;
    void AppendSignature(const Entry& entry, std::string& out) const;

    struct Rule {
        std::string name;
        GSErrCode code;
        std::optional<std::string> firstArg;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> calls_;
    std::string text_;
    std::deque<std::string> names_; // every name and phase seen, each once
    std::unordered_map<std::string_view, std::uint32_t> nameIds_;
    std::vector<Rule> rules_;
    std::atomic<std::size_t> ruleCount_{0};
    std::atomic<std::int64_t> hostTime_{0};
};

} // namespace HostSim
