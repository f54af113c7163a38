/*
 * Checks from three sides how Core::ApiErrorName turns a host error code into the name of its
 * constant, or into "Unknown Error". Typed rows fix the ends of the runs and the codes just
 * outside them, the declared constants are compared with their own spelling, and a scan of a whole
 * code range counts the names. The scan notices a surplus or doubled name that the lists would
 * miss, and the lists notice a name attached to the wrong code. A new code therefore needs a row
 * in the declared list and a change to the expected counts of 73.
 */
#include "core/ApiErrorName.hpp"

#include "host/api/ErrorCodes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Keeps the 32 bits and changes only the type: 0x81060001 does not fit a signed 32-bit integer as
// a positive number and becomes -2130313215.
GSErrCode Code(std::uint32_t value)
{
    return static_cast<GSErrCode>(value);
}

// Typed from the published list: each run's ends, the rows that matter most,
// and codes just outside the runs.
TEST(ApiErrorName, RunEndsTellingRowsAndGaps)
{
    // The code is held unsigned so that the hexadecimal literals can stand in the braces; as a
    // signed type they would be a narrowing error.
    struct Row {
        std::uint32_t code;
        const char* name;
    };
    // The named rows come first, then the gaps around them. For example, 0x81060065 and 0x81060072
    // are the ends of one run, and the codes next to them, 0x81060064 and 0x81060073, must be
    // unknown.
    const Row rows[] = {
        {0x81060001u, "APIERR_GENERAL"},
        {0x81060002u, "APIERR_MEMFULL"},
        {0x81060003u, "APIERR_CANCEL"},
        {0x81060065u, "APIERR_BADID"},
        {0x81060068u, "APIERR_BADPARS"},
        {0x81060072u, "APIERR_IRREGULARPOLY"},
        {0x810600C9u, "APIERR_NO3D"},
        {0x810600D3u, "APIERR_NOTEAMWORKPROJECT"},
        {0x810600DCu, "APIERR_NOUSERDATA"},
        {0x810600E4u, "APIERR_NAMEALREADYUSED"},
        {0x8106012Du, "APIERR_ATTREXIST"},
        {0x81060135u, "APIERR_BADCLASSIFICATION"},
        {0x81060191u, "APIERR_MODULNOTINSTALLED"},
        {0x81060195u, "APIERR_NOMODULEDATA"},
        {0x810601F5u, "APIERR_PAROVERLAP"},
        {0x810601F8u, "APIERR_PARIMPLICIT"},
        {0x810601FEu, "APIERR_RUNOVERLAP"},
        {0x81060202u, "APIERR_RUNPROTECTED"},
        {0x81060208u, "APIERR_EOLOVERLAP"},
        {0x81060212u, "APIERR_TABOVERLAP"},
        {0x81060385u, "APIERR_NOTINIT"},
        {0x81060387u, "APIERR_NOTSUPPORTED"},
        {0x8106038Du, "APIERR_NEEDSUNDOSCOPE"},
        {0x810603E9u, "APIERR_MISSINGCODE"},
        {0x810603EAu, "APIERR_MISSINGDEF"},

        {0x00000000u, "Unknown Error"},
        {0x81060000u, "Unknown Error"},
        {0x81060004u, "Unknown Error"},
        {0x81060064u, "Unknown Error"},
        {0x81060073u, "Unknown Error"},
        {0x810600C8u, "Unknown Error"},
        {0x810600D4u, "Unknown Error"},
        {0x810600DBu, "Unknown Error"},
        {0x810600E5u, "Unknown Error"},
        {0x810601F9u, "Unknown Error"},
        {0x810601FDu, "Unknown Error"},
        {0x81060203u, "Unknown Error"},
        {0x81060207u, "Unknown Error"},
        {0x81060209u, "Unknown Error"},
        {0x81060211u, "Unknown Error"},
        {0x81060213u, "Unknown Error"},
        {0x81060384u, "Unknown Error"},
        {0x8106038Eu, "Unknown Error"},
        {0x810603E8u, "Unknown Error"},
        {0x810603EBu, "Unknown Error"},
        {0x81070001u, "Unknown Error"}, // the same low half under another prefix
        {0x00060001u, "Unknown Error"},
        {0xFFFFFFFFu, "Unknown Error"},
        {0x00000001u, "Unknown Error"},
    };
    // A failure prints the code in hexadecimal, so it can be found in the rows above.
    for (const Row& row : rows)
        EXPECT_STREQ(Core::ApiErrorName(Code(row.code)), row.name) << std::hex << row.code;
}

// Every constant the host interface declares carries its own name.
TEST(ApiErrorName, AgreesWithTheDeclaredCodes)
{
// The value and the expected text come from the same token, so a row cannot pair a constant with
// another one's name. The # operator takes the argument as written, without expanding it first.
#define ROW(name)                                                                                                      \
    {                                                                                                                  \
        name, #name                                                                                                    \
    }
    const struct {
        GSErrCode code;
        const char* name;
    } rows[] = {
        ROW(APIERR_GENERAL),
        ROW(APIERR_MEMFULL),
        ROW(APIERR_CANCEL),
        ROW(APIERR_BADID),
        ROW(APIERR_BADINDEX),
        ROW(APIERR_BADNAME),
        ROW(APIERR_BADPARS),
        ROW(APIERR_BADPOLY),
        ROW(APIERR_BADDATABASE),
        ROW(APIERR_BADWINDOW),
        ROW(APIERR_BADKEYCODE),
        ROW(APIERR_BADPLATFORMSIGN),
        ROW(APIERR_BADPLANE),
        ROW(APIERR_BADUSERID),
        ROW(APIERR_BADVALUE),
        ROW(APIERR_BADELEMENTTYPE),
        ROW(APIERR_IRREGULARPOLY),
        ROW(APIERR_NO3D),
        ROW(APIERR_NOMORE),
        ROW(APIERR_NOPLAN),
        ROW(APIERR_NOLIB),
        ROW(APIERR_NOLIBSECT),
        ROW(APIERR_NOSEL),
        ROW(APIERR_NOTEDITABLE),
        ROW(APIERR_NOTSUBTYPEOF),
        ROW(APIERR_NOTEQUALMAIN),
        ROW(APIERR_NOTEQUALREVISION),
        ROW(APIERR_NOTEAMWORKPROJECT),
        ROW(APIERR_NOUSERDATA),
        ROW(APIERR_MOREUSER),
        ROW(APIERR_LINKEXIST),
        ROW(APIERR_LINKNOTEXIST),
        ROW(APIERR_WINDEXIST),
        ROW(APIERR_WINDNOTEXIST),
        ROW(APIERR_UNDOEMPTY),
        ROW(APIERR_REFERENCEEXIST),
        ROW(APIERR_NAMEALREADYUSED),
        ROW(APIERR_ATTREXIST),
        ROW(APIERR_DELETED),
        ROW(APIERR_LOCKEDLAY),
        ROW(APIERR_HIDDENLAY),
        ROW(APIERR_INVALFLOOR),
        ROW(APIERR_NOTMINE),
        ROW(APIERR_NOACCESSRIGHT),
        ROW(APIERR_BADPROPERTY),
        ROW(APIERR_BADCLASSIFICATION),
        ROW(APIERR_MODULNOTINSTALLED),
        ROW(APIERR_MODULCMDMINE),
        ROW(APIERR_MODULCMDNOTSUPPORTED),
        ROW(APIERR_MODULCMDVERSNOTSUPPORTED),
        ROW(APIERR_NOMODULEDATA),
        ROW(APIERR_PAROVERLAP),
        ROW(APIERR_PARMISSING),
        ROW(APIERR_PAROVERFLOW),
        ROW(APIERR_PARIMPLICIT),
        ROW(APIERR_RUNOVERLAP),
        ROW(APIERR_RUNMISSING),
        ROW(APIERR_RUNOVERFLOW),
        ROW(APIERR_RUNIMPLICIT),
        ROW(APIERR_RUNPROTECTED),
        ROW(APIERR_EOLOVERLAP),
        ROW(APIERR_TABOVERLAP),
        ROW(APIERR_NOTINIT),
        ROW(APIERR_NESTING),
        ROW(APIERR_NOTSUPPORTED),
        ROW(APIERR_REFUSEDCMD),
        ROW(APIERR_REFUSEDPAR),
        ROW(APIERR_READONLY),
        ROW(APIERR_SERVICEFAILED),
        ROW(APIERR_COMMANDFAILED),
        ROW(APIERR_NEEDSUNDOSCOPE),
        ROW(APIERR_MISSINGCODE),
        ROW(APIERR_MISSINGDEF),
    };
#undef ROW
    // Guards the list itself: a row lost or added by mistake shows up here, and the number ties
    // the list to the scan below.
    EXPECT_EQ(std::size(rows), 73u);
    for (const auto& row : rows)
        EXPECT_STREQ(Core::ApiErrorName(row.code), row.name);
}

// Over the whole 0x8106xxxx range exactly 73 codes have a name, each its own.
TEST(ApiErrorName, SeventyThreeDistinctNames)
{
    // The counter and the set measure different things. If two codes shared a name, named would
    // still be 73 but the set would hold only 72 entries.
    std::set<std::string> names;
    int named = 0;
    // The counter is wider than the 16 bits it covers. A 16-bit one would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (std::uint32_t low = 0; low <= 0xFFFFu; ++low) {
        // Puts the counter into the low half below the fixed prefix: 0x65 gives 0x81060065.
        const char* name = Core::ApiErrorName(Code(0x81060000u | low));
        // Compares the text, since equal literals need not share one address.
        if (std::strcmp(name, "Unknown Error") != 0) {
            ++named;
            names.insert(name);
        }
    }
    // Together with the 73 matching rows of the declared constants, this leaves no room in the
    // range for a named code outside that list.
    EXPECT_EQ(named, 73);
    EXPECT_EQ(names.size(), 73u);
}

} // namespace
