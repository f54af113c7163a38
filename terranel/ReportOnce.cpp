#include "terranel/ReportOnce.hpp"

#include "core/TextConvert.hpp"
#include "host/api/AddOnApi.hpp"

namespace TRN {
namespace {

std::string gLastReported; // while the add-on is loaded

} // namespace

void ReportOnce(const std::string& text)
{
    if (text == gLastReported)
        return;
    gLastReported = text;
    ACAPI_WriteReport(Core::UniStringFromUtf8(text.c_str()), false);
}

} // namespace TRN
