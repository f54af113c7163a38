/*
 * Answers the autotexts of one kind as rows of label, key and value. Entries in the
 * ProjectAutoTexts map win; without them kinds 1 and 2 are filled from Project Info and another
 * kind is refused. Each way out finishes the call record that was begun.
 */
#include "hostsim/ProjectIdentity.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/ProjectInfo.hpp"

namespace HostSim {

std::map<std::int32_t, std::vector<AutoText>>& ProjectAutoTexts()
{
    // One map for the whole process, not part of the project: entries stay until a caller removes
    // them.
    static std::map<std::int32_t, std::vector<AutoText>> texts;
    return texts;
}

GSErrCode GetAutoTexts(std::vector<std::vector<GS::UniString>>* out, std::int32_t kind)
{
    CallRecord& record = TheHost().record;
    const std::vector<std::string> args = {std::to_string(kind)};
    const GSErrCode injected = record.InjectedFailure("GetAutoTexts", args);
    const std::size_t index = record.Begin("GetAutoTexts", args, PhaseName(TheHost().phase));
    if (injected != NoError) {
        record.Finish(index, injected, true);
        return injected;
    }
    const auto found = ProjectAutoTexts().find(kind);
    if (out == nullptr || (found == ProjectAutoTexts().end() && kind != 1 && kind != 2)) {
        record.Finish(index, APIERR_BADPARS);
        return APIERR_BADPARS;
    }
    out->clear();
    // A kind that is in the map with no entries answers no rows; it does not fall back on Project
    // Info.
    if (found != ProjectAutoTexts().end()) {
        for (const AutoText& text : found->second) {
            out->push_back({GS::UniString::FromUtf8(text.label), GS::UniString::FromUtf8(text.key),
                            GS::UniString::FromUtf8(text.value)});
        }
    } else {
        AppendInfoAutoTexts(kind, *out);
    }
    record.Finish(index, NoError);
    return NoError;
}

} // namespace HostSim
