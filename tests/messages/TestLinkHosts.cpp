// The feed settings of every messages test: this program's own link hosts.
#include "messages/FeedSettings.hpp"

#include <gtest/gtest.h>

namespace {

class TestFeedSettings : public ::testing::Environment {
public:
    void SetUp() override
    {
        Messages::FeedSettings settings = Messages::DefaultFeedSettings();
        settings.linkHosts = {"talvero.test", "www.talvero.test", "learn.talvero.test"};
        Messages::SetFeedSettings(settings);
    }
};

[[maybe_unused]] ::testing::Environment* const kSettings = ::testing::AddGlobalTestEnvironment(new TestFeedSettings);

} // namespace
