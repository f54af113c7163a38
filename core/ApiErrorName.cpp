/*
 * Turns an API error code into its symbolic name without storing a code beside each name. The
 * names lie in one flat list and the codes in runs of consecutive values; ApiErrorName walks the
 * runs, adding up the lengths of those it passes, to find the index. This works only while both
 * tables keep the same order.
 */
#include "core/ApiErrorName.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Core {
namespace {

// The names in code order; the runs below hand them out one per code.
constexpr const char* kNames[] = {
    "APIERR_GENERAL",
    "APIERR_MEMFULL",
    "APIERR_CANCEL",
    "APIERR_BADID",
    "APIERR_BADINDEX",
    "APIERR_BADNAME",
    "APIERR_BADPARS",
    "APIERR_BADPOLY",
    "APIERR_BADDATABASE",
    "APIERR_BADWINDOW",
    "APIERR_BADKEYCODE",
    "APIERR_BADPLATFORMSIGN",
    "APIERR_BADPLANE",
    "APIERR_BADUSERID",
    "APIERR_BADVALUE",
    "APIERR_BADELEMENTTYPE",
    "APIERR_IRREGULARPOLY",
    "APIERR_NO3D",
    "APIERR_NOMORE",
    "APIERR_NOPLAN",
    "APIERR_NOLIB",
    "APIERR_NOLIBSECT",
    "APIERR_NOSEL",
    "APIERR_NOTEDITABLE",
    "APIERR_NOTSUBTYPEOF",
    "APIERR_NOTEQUALMAIN",
    "APIERR_NOTEQUALREVISION",
    "APIERR_NOTEAMWORKPROJECT",
    "APIERR_NOUSERDATA",
    "APIERR_MOREUSER",
    "APIERR_LINKEXIST",
    "APIERR_LINKNOTEXIST",
    "APIERR_WINDEXIST",
    "APIERR_WINDNOTEXIST",
    "APIERR_UNDOEMPTY",
    "APIERR_REFERENCEEXIST",
    "APIERR_NAMEALREADYUSED",
    "APIERR_ATTREXIST",
    "APIERR_DELETED",
    "APIERR_LOCKEDLAY",
    "APIERR_HIDDENLAY",
    "APIERR_INVALFLOOR",
    "APIERR_NOTMINE",
    "APIERR_NOACCESSRIGHT",
    "APIERR_BADPROPERTY",
    "APIERR_BADCLASSIFICATION",
    "APIERR_MODULNOTINSTALLED",
    "APIERR_MODULCMDMINE",
    "APIERR_MODULCMDNOTSUPPORTED",
    "APIERR_MODULCMDVERSNOTSUPPORTED",
    "APIERR_NOMODULEDATA",
    "APIERR_PAROVERLAP",
    "APIERR_PARMISSING",
    "APIERR_PAROVERFLOW",
    "APIERR_PARIMPLICIT",
    "APIERR_RUNOVERLAP",
    "APIERR_RUNMISSING",
    "APIERR_RUNOVERFLOW",
    "APIERR_RUNIMPLICIT",
    "APIERR_RUNPROTECTED",
    "APIERR_EOLOVERLAP",
    "APIERR_TABOVERLAP",
    "APIERR_NOTINIT",
    "APIERR_NESTING",
    "APIERR_NOTSUPPORTED",
    "APIERR_REFUSEDCMD",
    "APIERR_REFUSEDPAR",
    "APIERR_READONLY",
    "APIERR_SERVICEFAILED",
    "APIERR_COMMANDFAILED",
    "APIERR_NEEDSUNDOSCOPE",
    "APIERR_MISSINGCODE",
    "APIERR_MISSINGDEF",
};

struct Run {
    std::uint32_t first; // both ends included
    std::uint32_t last;
};

// A new code must extend or add a run here and put its name at the same position in kNames;
// otherwise the names after it shift.
constexpr Run kRuns[] = {
    {0x81060001u, 0x81060003u}, {0x81060065u, 0x81060072u}, {0x810600C9u, 0x810600D3u}, {0x810600DCu, 0x810600E4u},
    {0x8106012Du, 0x81060135u}, {0x81060191u, 0x81060195u}, {0x810601F5u, 0x810601F8u}, {0x810601FEu, 0x81060202u},
    {0x81060208u, 0x81060208u}, {0x81060212u, 0x81060212u}, {0x81060385u, 0x8106038Du}, {0x810603E9u, 0x810603EAu},
};

constexpr std::size_t CodesInRuns()
{
    std::size_t n = 0;
    for (const Run& run : kRuns)
        n += run.last - run.first + 1;
    return n;
}

static_assert(std::size(kNames) == 73);
// Checks the count at compile time, which also keeps the index in ApiErrorName within kNames. Two
// swapped names would still pass.
static_assert(CodesInRuns() == std::size(kNames), "one name per code of the runs");

} // namespace

// The result is a string literal: never null, and not to be freed.
const char* ApiErrorName(GSErrCode code)
{
    // The codes in the table have their top bit set, so they are compared as unsigned values.
    const std::uint32_t value = static_cast<std::uint32_t>(code);
    std::size_t offset = 0;
    for (const Run& run : kRuns) {
        // For 0x81060066 the first run has added 3 and the second gives 1, so kNames[4],
        // APIERR_BADINDEX, is returned.
        if (value >= run.first && value <= run.last)
            return kNames[offset + (value - run.first)];
        offset += run.last - run.first + 1;
    }
    // Reached by codes outside the runs, also those in a gap between two, such as 0x81060004.
    return "Unknown Error";
}

} // namespace Core
