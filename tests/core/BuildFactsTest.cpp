/*
 * Checks the add-on's own file path, as Core::OwnAddOnFile derives it from the host's answer, and
 * three build constants. The fixture installs a host table with a fake location function; Ask sets
 * the global answer and location which that function reads, then calls the code under test. The
 * table pointer outlives a single test, so each test that sets it puts it back to null.
 */
#include "core/BuildFacts.hpp"

#include "host/api/AddOnApi.hpp"

#include <gtest/gtest.h>

namespace {

// What the fake host answers for the add-on's own location.
GSErrCode gAnswer = NoError;
GS::UniString gLocation;

GSErrCode FakeGetOwnLocation(IO::Location* ownFile)
{
    // On a refusal ownFile stays as the caller passed it, and gLocation never reaches the caller.
    if (gAnswer == NoError)
        *ownFile = IO::Location(gLocation);
    return gAnswer;
}

class OwnAddOnFileTest : public ::testing::Test {
protected:
    HostFunctionTable table;
    void SetUp() override
    {
        table.GetOwnLocation = &FakeGetOwnLocation;
        HostApi::SetHostTable(&table);
    }
    // The table is a member and dies with the fixture, so the host pointer must not outlast it.
    void TearDown() override { HostApi::SetHostTable(nullptr); }
    std::string Ask(GSErrCode answer, const char* path)
    {
        gAnswer = answer;
        gLocation = GS::UniString::FromUtf8(path);
        return Core::OwnAddOnFile();
    }
};

TEST_F(OwnAddOnFileTest, PathTextWithoutTrailingSlashes)
{
    struct Row {
        GSErrCode answer;
        const char* location;
        const char* expected;
    };
    // Trailing slashes go, but a path made of slashes alone keeps one: "///" gives "/", the root,
    // and not an empty text.
    const Row rows[] = {
        {NoError, "/opt/Archicad 30/Add-Ons/TALVERO-One.apx", "/opt/Archicad 30/Add-Ons/TALVERO-One.apx"},
        {NoError, "/opt/Größe/日本.apx", "/opt/Größe/日本.apx"},
        {NoError, "/opt/addons/", "/opt/addons"},
        {NoError, "/opt/addons///", "/opt/addons"},
        {NoError, "/", "/"},
        {NoError, "///", "/"},
        {NoError, "a/", "a"},
        {NoError, "", ""},                  // an empty location can't become a path
        {APIERR_GENERAL, "/opt/x.apx", ""}, // the host refuses
        {APIERR_NOTSUPPORTED, "/opt/x.apx", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Ask(row.answer, row.location), row.expected) << row.location << " " << row.answer;
}

TEST(OwnAddOnFile, WithoutAHostTableIsEmpty)
{
    HostApi::SetHostTable(nullptr);
    EXPECT_EQ(Core::OwnAddOnFile(), "");
    HostFunctionTable empty;
    HostApi::SetHostTable(&empty);
    EXPECT_EQ(Core::OwnAddOnFile(), "");
    HostApi::SetHostTable(nullptr);
}

TEST(BuildFacts, Constants)
{
    EXPECT_EQ(Core::VersionText(), GS::UniString(u"1.2.0.0"));
    EXPECT_EQ(Core::BuildId(), GS::UniString(u"4a3bdba"));
    EXPECT_EQ(Core::HostMajorVersion(), 30u);
}

} // namespace
