// The tool state's defaults, the current page and RunCommand.
#include "brevane/ToolState.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace BRV {
namespace {

TEST(ToolState, DefaultsAndCurrentPage)
{
    const BRVToolState fresh;
    EXPECT_TRUE(fresh.projectOpen);
    EXPECT_EQ(fresh.manualColumn, -1);
    EXPECT_EQ(fresh.lastSync.counts.unchanged, -1);
    EXPECT_FALSE(fresh.lastDocuments.present);
    EXPECT_FALSE(fresh.busy);
    EXPECT_EQ(&ToolState(), &ToolState());

    int a = 0;
    int b = 0;
    auto* pageA = reinterpret_cast<BRVPage*>(&a);
    auto* pageB = reinterpret_cast<BRVPage*>(&b);
    SetCurrentPage(pageA);
    ClearCurrentPage(pageB); // another page's destructor leaves the current one
    EXPECT_EQ(CurrentPage(), pageA);

    std::vector<BRVPage*> ran;
    RunCommand([&](BRVPage& page) { ran.push_back(&page); });
    // A command may start the next one once it runs.
    RunCommand([&](BRVPage& page) {
        RunCommand([&](BRVPage& inner) { ran.push_back(&inner); });
        ran.push_back(&page);
    });
    EXPECT_EQ(ran, (std::vector<BRVPage*>{pageA, pageA, pageA}));

    ClearCurrentPage(pageA);
    EXPECT_EQ(CurrentPage(), nullptr);
    RunCommand([&](BRVPage& page) { ran.push_back(&page); }); // no page: nothing runs
    EXPECT_EQ(ran.size(), 3u);
}

TEST(ToolState, LogLineHasThePrefix)
{
    TestSupport::ScratchFolder appData;
    TestSupport::ScopedEnv appDataVar{"APPDATA", appData.Path().string()};
    LogBRV("Sync done");
    std::ifstream in(appData / "TALVERO" / "TALVERO One" / "events.log");
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("] BRV: Sync done\n"), std::string::npos) << all.str();
}

} // namespace
} // namespace BRV
