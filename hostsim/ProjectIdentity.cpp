#include "hostsim/ProjectIdentity.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/Host.hpp"

namespace HostSim {

std::map<std::int32_t, std::vector<AutoText>>& ProjectAutoTexts()
{
    static std::map<std::int32_t, std::vector<AutoText>> texts = {
        {1,
         {{"Project Name", "PROJECTNAME", "Untitled"},
          {"Project Number", "PROJECTNUMBER", ""},
          {"Client", "CLIENT", ""}}},
    };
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
    if (out == nullptr || found == ProjectAutoTexts().end()) {
        record.Finish(index, APIERR_BADPARS);
        return APIERR_BADPARS;
    }
    out->clear();
    for (const AutoText& text : found->second) {
        out->push_back({GS::UniString::FromUtf8(text.label), GS::UniString::FromUtf8(text.key),
                        GS::UniString::FromUtf8(text.value)});
    }
    record.Finish(index, NoError);
    return NoError;
}

} // namespace HostSim
