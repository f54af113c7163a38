/*
 * Plays the host's process window as one entry point driven by four-character codes, acting on a
 * single state that lasts as long as the program. Every call is recorded, including those made to
 * fail, which return before the window changes. A cancel is only noted while opening or advancing;
 * the add-on learns of it when it asks with "CANC".
 */
#include "hostsim/ProcessWindow.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/Host.hpp"

namespace HostSim {

namespace {

std::string CodeName(std::int32_t code)
{
    std::string name;
    // Takes the highest byte first, so 0x49505744 reads "IPWD". The mask removes the sign bits
    // that shifting a negative code brings in.
    for (int shift = 24; shift >= 0; shift -= 8)
        name += static_cast<char>((code >> shift) & 0xFF);
    return name;
}

} // namespace

ProcessWindowState& TheProcessWindow()
{
    static ProcessWindowState state;
    return state;
}

GSErrCode ProcessWindowCall(std::int32_t code, const GS::UniString* text, const std::int32_t* count)
{
    CallRecord& record = TheHost().record;
    const std::vector<std::string> args = {CodeName(code)};
    const GSErrCode injected = record.InjectedFailure("ProcessWindow", args);
    const std::size_t index = record.Begin("ProcessWindow", args, PhaseName(TheHost().phase));
    if (injected != NoError) {
        record.Finish(index, injected, true);
        return injected;
    }
    ProcessWindowState& window = TheProcessWindow();
    GSErrCode result = NoError;
    // With cancelAtPhase 2, opening compares 0 and the first phase 1, and the second phase sets
    // the flag. That "SPRP" call still returns NoError.
    auto pressCancel = [&window] {
        if (window.cancelAtPhase >= 0 && static_cast<std::int32_t>(window.shown.size()) >= window.cancelAtPhase)
            window.cancelled = true;
    };
    switch (code) {
    case FourCharCode("IPWD"):
        if (text == nullptr || count == nullptr) {
            result = APIERR_BADPARS;
            break;
        }
        window.open = true;
        window.title = text->ToUtf8();
        window.phases = *count;
        // Opening starts the phases and the cancel flag afresh but keeps log and cancelAtPhase, so
        // the scripted cancel applies to later windows too.
        window.shown.clear();
        window.cancelled = false;
        ++window.opened;
        pressCancel();
        break;
    case FourCharCode("SPRP"):
        if (!window.open || text == nullptr) {
            result = APIERR_GENERAL;
            break;
        }
        window.shown.push_back(text->ToUtf8());
        window.log.push_back(window.title + ": " + std::to_string(window.shown.size()) + " of " +
                             std::to_string(window.phases) + ": " + window.shown.back());
        pressCancel();
        break;
    // A closed window reports no cancel, even though closing leaves the flag set.
    case FourCharCode("CANC"): result = window.open && window.cancelled ? APIERR_CANCEL : NoError; break;
    case FourCharCode("CPWD"): window.open = false; break;
    default: result = APIERR_BADPARS; break;
    }
    record.Finish(index, result);
    return result;
}

} // namespace HostSim
