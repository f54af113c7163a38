/*
 * Keeps host calls as small entries over one shared argument buffer and turns them back into text
 * when they are read. Begin appends a call's arguments and hands out an index, with which Finish
 * later fills in the result; the readers walk the entries in call order and decode from each one's
 * offset. Failure rules are kept beside the calls and are asked about separately. One mutex guards
 * calls, buffer, names and rules, so NameId, MakeCall and AppendSignature rely on their caller to
 * hold it.
 */
#include "hostsim/CallRecord.hpp"

#include <algorithm>
#include <array>
#include <cstring>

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

namespace {

// The length that marks a guid, kept as its 16 bytes.
constexpr std::uint32_t kGuidArg = 0xFFFFFFFFu;

// Written in the machine's own byte order, which ReadArg copies back the same way; the buffer is
// meant for this process only.
void AppendLength(std::string& text, std::uint32_t length)
{
    text.append(reinterpret_cast<const char*>(&length), sizeof length);
}

void AppendText(std::string& text, std::string_view arg)
{
    AppendLength(text, static_cast<std::uint32_t>(arg.size()));
    text.append(arg);
}

// The text "ab" takes 4 + 2 = 6 bytes, a guid always 4 + 16 = 20. ReadArg must follow any change
// of this layout.
void AppendArg(std::string& text, const CallArg& arg)
{
    if (const GS::Guid* guid = arg.AsGuid()) {
        AppendLength(text, kGuidArg);
        text.append(reinterpret_cast<const char*>(guid->Bytes().data()), guid->Bytes().size());
    } else {
        AppendText(text, arg.Text());
    }
}

// Appends the argument at `at` in `text` to `out`; `at` moves past it.
void ReadArg(const std::string& text, std::size_t& at, std::string& out)
{
    std::uint32_t length = 0;
    // Copied rather than read through a pointer, since a length may begin at any offset after a
    // text of odd size.
    std::memcpy(&length, text.data() + at, sizeof length);
    at += sizeof length;
    if (length == kGuidArg) {
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), text.data() + at, bytes.size());
        at += bytes.size();
        out += GS::Guid::FromBytes(bytes).ToString();
        return;
    }
    out.append(text.data() + at, length);
    at += length;
}

} // namespace

std::uint32_t CallRecord::NameId(std::string_view name)
{
    if (const auto it = nameIds_.find(name); it != nameIds_.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    // The key must view the string kept in names_, not the caller's, which may be gone later. A
    // deque leaves its elements in place when it grows at the end, so the view stays valid.
    nameIds_.emplace(names_.back(), id);
    return id;
}

// Takes the mutex itself, so it must not be called with the mutex held.
template <typename Args>
std::size_t CallRecord::BeginLocked(std::string_view name, const Args& args, std::string_view phase)
{
    std::lock_guard lock(mutex_);
    // The buffer's size is taken before the arguments are appended, so it marks where they begin.
    Entry entry{NameId(name), NameId(phase), text_.size(), static_cast<std::uint32_t>(args.size()), NoError, false};
    for (const auto& arg : args)
        AppendArg(text_, CallArg(arg));
    calls_.push_back(entry);
    return calls_.size() - 1;
}

std::size_t CallRecord::Begin(std::string_view name, std::initializer_list<CallArg> args, std::string_view phase)
{
    return BeginLocked(name, args, phase);
}

std::size_t CallRecord::Begin(std::string_view name, const std::vector<std::string>& args, std::string_view phase)
{
    return BeginLocked(name, args, phase);
}

void CallRecord::Finish(std::size_t index, GSErrCode result, bool injected)
{
    std::lock_guard lock(mutex_);
    // After a Clear, an index handed out earlier may lie past the end; its result is then dropped.
    if (index < calls_.size()) {
        calls_[index].result = result;
        calls_[index].injected = injected;
    }
}

HostCall CallRecord::MakeCall(const Entry& entry) const
{
    HostCall call{names_[entry.name], {}, entry.result, entry.injected, names_[entry.phase]};
    call.args.reserve(entry.argCount);
    std::size_t at = entry.args;
    for (std::uint32_t i = 0; i < entry.argCount; ++i)
        ReadArg(text_, at, call.args.emplace_back());
    return call;
}

void CallRecord::AppendSignature(const Entry& entry, std::string& out) const
{
    out += names_[entry.name];
    out += '(';
    std::size_t at = entry.args;
    for (std::uint32_t i = 0; i < entry.argCount; ++i) {
        if (i > 0)
            out += ", ";
        ReadArg(text_, at, out);
    }
    out += ')';
}

std::vector<HostCall> CallRecord::Calls() const
{
    std::lock_guard lock(mutex_);
    std::vector<HostCall> out;
    out.reserve(calls_.size());
    for (const Entry& entry : calls_)
        out.push_back(MakeCall(entry));
    return out;
}

std::vector<std::string> CallRecord::Signatures() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const Entry& entry : calls_) {
        out.emplace_back();
        AppendSignature(entry, out.back());
    }
    return out;
}

std::vector<std::string> CallRecord::SignaturesIn(const std::string& phase) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Entry& entry : calls_)
        if (names_[entry.phase] == phase) {
            out.emplace_back();
            AppendSignature(entry, out.back());
        }
    return out;
}

bool CallRecord::HasSignature(std::string_view signature) const
{
    std::lock_guard lock(mutex_);
    std::string text;
    for (const Entry& entry : calls_) {
        const std::string& name = names_[entry.name];
        // Spares decoding the arguments of calls with another name. For "RegisterMenu(1)" an entry
        // named "Register" is skipped, as character 8 is 'M' and not '('. The size test comes
        // first to keep that index in range.
        if (signature.size() <= name.size() || signature.compare(0, name.size(), name) != 0 ||
            signature[name.size()] != '(')
            continue;
        text.clear();
        AppendSignature(entry, text);
        if (text == signature)
            return true;
    }
    return false;
}

std::size_t CallRecord::Count() const
{
    std::lock_guard lock(mutex_);
    return calls_.size();
}

void CallRecord::Clear()
{
    std::lock_guard lock(mutex_);
    // Names keep their numbers, and failure rules and host time stay as they are.
    calls_.clear();
    text_.clear();
}

void CallRecord::FailCall(const std::string& name, GSErrCode code, std::optional<std::string> firstArg)
{
    std::lock_guard lock(mutex_);
    // Removal goes by name alone: firstArg is ignored here.
    if (code == NoError)
        std::erase_if(rules_, [&](const Rule& rule) { return rule.name == name; });
    else
        rules_.push_back(Rule{name, code, std::move(firstArg)});
    ruleCount_ = rules_.size();
}

void CallRecord::ClearFailures()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
    ruleCount_ = 0;
}

GSErrCode CallRecord::FailureFor(std::string_view name, const CallArg* firstArg) const
{
    // Read without the mutex, so that calls cost no lock while no rule is set.
    if (ruleCount_ == 0)
        return NoError;
    std::lock_guard lock(mutex_);
    // The latest matching rule wins.
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (it->name != name)
            continue;
        // With code 5 set for a name, then code 7 for the same name and first argument "x", a call
        // with "x" answers 7 and one with "y" falls through to 5. A rule with a first argument
        // does not match a call without arguments.
        if (it->firstArg && (firstArg == nullptr || firstArg->ToString() != *it->firstArg))
            continue;
        return it->code;
    }
    return NoError;
}

GSErrCode CallRecord::InjectedFailure(std::string_view name, std::initializer_list<CallArg> args) const
{
    return FailureFor(name, args.size() == 0 ? nullptr : args.begin());
}

GSErrCode CallRecord::InjectedFailure(std::string_view name, const std::vector<std::string>& args) const
{
    if (args.empty())
        return FailureFor(name, nullptr);
    const CallArg first(args.front());
    return FailureFor(name, &first);
}

} // namespace HostSim
