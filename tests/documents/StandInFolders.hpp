#pragma once
// The stand-in system folder and the scratch folders of a document test.
#include "Packages.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace DocTest {

// The stand-in system folder, a folder for the test's files and a temporary
// folder of the test's own, so that what a run leaves behind there can be seen.
class StandInFolders : public ::testing::Test {
protected:
    TestSupport::ScratchFolder dir;
    TestSupport::ScratchFolder temp;
    TestSupport::ScopedEnv system{"SystemRoot", TalveroTest::SystemRoot()};
    TestSupport::ScopedEnv tmpdir{"TMPDIR", temp.Path().string()};
    TestSupport::ScopedEnv noFault{"TALVERO_POWERSHELL_FAULT", std::nullopt};
};

} // namespace DocTest
