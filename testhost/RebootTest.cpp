// The server across a reboot, on the full-kernel test host with systemd as its init (each case
// run by testhost/reboot-steps in the machine that the installed unit booted): before the reboot
// the application's controller saves the form and starts the server; after it, with no
// application, the server runs again and a real L2TP/IPSec client connects and pings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "exec/auth/DirectAuthorization.h"
#include "tests/support/ServedVpn.h"

namespace {

using namespace std::chrono_literals;
using testsupport::contentsOf;
using testsupport::kDaemonLog;

// Of the form's 10.0.8.10 to 10.0.8.20 the server takes the first, PPTP the next four, L2TP the
// three after them.
constexpr const char* kServerEnd = "10.0.8.10";
constexpr const char* kFirstL2tpAddress = "10.0.8.15";

class AfterTheReboot : public testsupport::ServedVpnTest {};

// A launch, then the window's Save and Start; the server is left to the machine's shutdown.
TEST(BeforeTheReboot, TheFormIsSavedAndTheServerStartedWithItsStartupItem) {
    ASSERT_TRUE(testsupport::insideSandboxMachine());
    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness(authorization, QUILLON_BUNDLE_CONTENTS);
    harness.controller.awakeFromNib();
    ASSERT_FALSE(harness.controller.checkVPND());
    harness.fill(testsupport::validSettingsForm());
    harness.controller.saveConfig(nullptr);
    harness.controller.startupItem(nullptr);
    EXPECT_TRUE(harness.controller.checkVPND()) << contentsOf(kDaemonLog);
    EXPECT_TRUE(std::filesystem::exists("/Library/StartupItems/VPN/VPN"));
}

TEST_F(AfterTheReboot, TheServerRunsAndAnL2tpIpsecClientConnectsAndPings) {
    ASSERT_TRUE(testsupport::insideSandboxMachine());
    ASSERT_TRUE(harness.controller.checkVPND()) << contentsOf(kDaemonLog);
    ASSERT_EQ(client("join").status, 0);
    const auto form = testsupport::validSettingsForm();
    const auto connected =
        client("l2tp-ipsec",
               {testsupport::hexadecimal(form.sharedSecret), form.userName, form.passWord}, 150s);
    ASSERT_EQ(connected.status, 0) << connected.output << contentsOf(kDaemonLog);
    EXPECT_EQ(client("address").output, std::string(kFirstL2tpAddress) + "\n");
    const auto ping = client("ping", {kServerEnd});
    EXPECT_EQ(ping.status, 0) << ping.output;
}

}  // namespace
