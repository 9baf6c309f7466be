// The VPN server for real in a sandbox machine, started from the application's controller, and a
// client in a network namespace of its own (vpn-client.sh), for the end-to-end tests of the
// service.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exec/ShellQuote.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileContents.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/RunningForReal.h"
#include "tests/support/SandboxMachine.h"

namespace testsupport {

inline constexpr const char* kDaemonLog = "/var/log/ppp/vpnd.log";

inline std::string contentsOf(const std::string& path) {
    return foundation::contentsOfFile(path).value_or("");
}

// BYTES as strongSwan's hexadecimal form of a secret, "0x...".
inline std::string hexadecimal(const std::string& bytes) {
    std::ostringstream text;
    text << "0x" << std::hex;
    for (const char byte : bytes) {
        text.width(2);
        text.fill('0');
        text << static_cast<int>(static_cast<unsigned char>(byte));
    }
    return text.str();
}

// Names the processes of this machine whose command name is one of the server's daemons.
inline std::vector<std::string> serverDaemonsLeft() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string command = contentsOf(entry.path() / "comm");
        if (!command.empty()) command.pop_back();
        for (const char* daemon : {"charon", "xl2tpd", "pptpd", "pptpctrl", "pppd", "named"}) {
            if (command == daemon) left.push_back(command + " " + name);
        }
    }
    return left;
}

class ServedVpnTest : public testing::Test {
  protected:
    ServedVpnTest() : harness(authorization, QUILLON_BUNDLE_CONTENTS) {
        authorization.setResponder(runningForReal());
        harness.createAuthorization();
    }

    ~ServedVpnTest() override {
        if (!insideSandboxMachine()) return;
        client("leave");
        machine_test::runShell("pkill -x vpnd");
    }

    // Joins the client's namespace to the machine's (with vpn-client.sh's `joinStep`), then saves
    // `form` and starts the server from the controller, as the window's Start does; fails the
    // test unless it runs.
    void serve(const SettingsForm& form, const std::string& joinStep = "join") {
        ASSERT_TRUE(insideSandboxMachine());
        ASSERT_EQ(client(joinStep).status, 0);
        harness.fill(form);
        harness.controller.startupItem(nullptr);
        ASSERT_TRUE(harness.controller.checkVPND()) << contentsOf(kDaemonLog);
        ASSERT_NE(contentsOf(kDaemonLog).find("]: running\n"), std::string::npos);
    }

    // One step of vpn-client.sh for this test's client, with its arguments; its output (standard
    // error included) and status.
    static machine_test::ShellRun client(const std::string& step,
                                         const std::vector<std::string>& arguments = {},
                                         std::chrono::seconds patience = std::chrono::seconds(30)) {
        return clientIn(network(), step, arguments, patience);
    }

    // The same for the client in namespace `name`, for tests with more than one client.
    static machine_test::ShellRun clientIn(
        const std::string& name, const std::string& step,
        const std::vector<std::string>& arguments = {},
        std::chrono::seconds patience = std::chrono::seconds(30)) {
        std::string line = exec::shellQuote(VPN_CLIENT) + " " + name + " " + step;
        for (const std::string& argument : arguments) line += " " + exec::shellQuote(argument);
        return machine_test::runShell(line + " 2>&1", patience);
    }

    static std::string network() { return "qc" + std::to_string(::getpid()); }

    exec::RecordingAuthorization authorization;
    ControllerHarness harness;
};

}  // namespace testsupport
