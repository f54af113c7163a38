#pragma once
// Plays a modal dialog of the stand-in host: each time the dialog's event
// loop waits for the user, the next step acts on the dialog; a dialog still
// open after the last step is cancelled, and the test fails when the dialog
// closed before its last step. True when it closed with Accept.
#include "hostsim/Host.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace TestSupport {

template <typename Dialog>
bool PlayModalSteps(Dialog& dialog, const std::vector<std::function<void(Dialog&)>>& steps)
{
    std::size_t next = 0;
    HostSim::TheHost().modalUser = [&] {
        if (next >= steps.size())
            return false;
        steps[next++](dialog);
        return true;
    };
    const bool accepted = dialog.Invoke();
    HostSim::TheHost().modalUser = {};
    EXPECT_EQ(next, steps.size()) << "the dialog closed before its last step";
    return accepted;
}

} // namespace TestSupport
