// The application's polkit agent comes from its plug-in: polkit's libraries are loaded at the
// first registration, not before, and a plug-in that cannot be loaded is a reason told, not a
// crash. This binary links no polkit library of its own, so what is loaded is the plug-in's doing.
#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/polkit-agent/PlugInAgent.h"
#include "tests/auth/ScriptedPrompt.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryFolder.h"

namespace authtest {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

bool polkitLoaded() {
    void* library = ::dlopen("libpolkit-agent-1.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr) ::dlclose(library);
    return library != nullptr;
}

class PlugInAgentTest : public ::testing::Test {
  protected:
    // No system bus at this address: a loaded agent cannot register, and says so.
    const testsupport::ScopedEnvironmentVariable noSystemBus{"DBUS_SYSTEM_BUS_ADDRESS",
                                                             "unix:path=/nonexistent/bus"};

    polkitagent::PlugInAgent agentFrom(const std::string& plugIn) {
        return {plugIn, prompt, [this](int fd) { waitedFor.push_back(fd); },
                [this](const std::string& why) { reported.push_back(why); }};
    }

    ScriptedPrompt prompt;
    std::vector<int> waitedFor;
    std::vector<std::string> reported;
};

TEST_F(PlugInAgentTest, LoadsPolkitAtTheFirstRegistrationOnly) {
    polkitagent::PlugInAgent agent = agentFrom(QUILLON_POLKIT_AGENT_PLUGIN);
    agent.serveUntilReadable(7);
    EXPECT_EQ(waitedFor, std::vector<int>{7});
    EXPECT_FALSE(polkitLoaded());

    const auto why = agent.ensureRegistered();

    EXPECT_TRUE(polkitLoaded());
    ASSERT_TRUE(why.has_value());
    EXPECT_THAT(*why, HasSubstr("polkit cannot be reached"));
    EXPECT_EQ(agent.authenticationsBegun(), 0);
    agent.reportUnavailable(*why);
    EXPECT_EQ(reported, std::vector<std::string>{*why});
    EXPECT_EQ(prompt.asks, 0);
}

struct BrokenPlugIn {
    const char* name;
    const char* contents;  // nullptr: no file at all
};

class UnloadablePlugIn : public PlugInAgentTest,
                         public ::testing::WithParamInterface<BrokenPlugIn> {};

TEST_P(UnloadablePlugIn, SaysWhyEachTime) {
    const testsupport::TemporaryFolder folder;
    const std::string plugIn = folder / "polkit-agent.so";
    if (GetParam().contents != nullptr) std::ofstream(plugIn) << GetParam().contents;
    polkitagent::PlugInAgent agent = agentFrom(plugIn);

    const auto first = agent.ensureRegistered();
    const auto second = agent.ensureRegistered();

    ASSERT_TRUE(first.has_value());
    EXPECT_THAT(*first, AllOf(HasSubstr("the polkit agent cannot be loaded"), HasSubstr(plugIn)));
    EXPECT_EQ(second, first);
    EXPECT_EQ(agent.authenticationsBegun(), 0);
    EXPECT_EQ(prompt.asks, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnloadablePlugIn,
                         ::testing::Values(BrokenPlugIn{"Missing", nullptr},
                                           BrokenPlugIn{"NotALibrary", "not a shared object\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace authtest
