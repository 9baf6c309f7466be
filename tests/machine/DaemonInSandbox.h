// The fixture of the daemon's tests inside the sandbox machine, where it runs at its system path:
// the server's files in place, the daemon found by the application's own query, and how the
// machine stands while no daemon serves.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

#include "exec/ShellQuote.h"
#include "foundation/FileContents.h"
#include "foundation/PropertyList.h"
#include "tests/machine/ServerFiles.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/SandboxMachine.h"

namespace machine_test {

inline const std::string kConfiguration =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";
inline const std::string kUsers = "/etc/ppp/users.plist";
inline const std::string kChapSecrets = "/etc/ppp/chap-secrets";
inline const std::string kLog = "/var/log/ppp/vpnd.log";
inline const std::string kItemFolder = "/Library/StartupItems/VPN";
inline const std::string kItemScript = kItemFolder + "/VPN";

// The application's line that lists the daemon's process ids.
inline const char* const kDaemonQuery = "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2";

inline std::string contents(const std::string& path) {
    return foundation::contentsOfFile(path).value_or("");
}

class SandboxTest : public testing::Test {
  protected:
    void SetUp() override {
        const ::testing::AssertionResult inside = testsupport::insideSandboxMachine();
        inSandbox = static_cast<bool>(inside);
        ASSERT_TRUE(inside);
        ASSERT_EQ(daemonQuery(), "") << "a daemon runs before the test";
        std::filesystem::remove(kLog);
    }

    void TearDown() override {
        if (!inSandbox) return;
        for (const pid_t pid : daemonPids()) {
            ::kill(pid, SIGKILL);
            waitUntilGone(pid);
        }
    }

    static void installServerFiles(const foundation::PlistValue::Dictionary& configuration) {
        ASSERT_TRUE(foundation::writePropertyListToFile(configuration, kConfiguration));
        ASSERT_TRUE(writeFile(kUsers, usersPropertyList()));
        ASSERT_TRUE(writeFile(kChapSecrets, chapSecretsLine()));
    }

    // Installs the DNS add-on's tree as the application does, so that vpnd serves its named too.
    static void installDnsAddOn() {
        ASSERT_EQ(exitCode(runShell("tar -C /usr/local -xjf " +
                                    exec::shellQuote(BUNDLE_RESOURCES "/vpndns.bgz"))
                               .status),
                  0);
    }

    // Installs the startup item as the application does: both resources copied into the item's
    // folder, the script owned by root:wheel with mode 755.
    static void installStartupItem() {
        std::filesystem::create_directories(kItemFolder);
        const auto overwrite = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(BUNDLE_RESOURCES "/startupScript", kItemScript, overwrite);
        std::filesystem::copy_file(BUNDLE_RESOURCES "/StartupParameters.plist",
                                   kItemFolder + "/StartupParameters.plist", overwrite);
        ASSERT_EQ(::chown(kItemScript.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(kItemScript.c_str(), 0755), 0);
    }

    // Runs the daemon in the foreground while a socket of the test's own takes `port` ("udp" or
    // "tcp"; a TCP one listens); answers the daemon's exit status as printed.
    static ShellRun runDaemonWhilePortTaken(const std::string& transport, int port) {
        const std::string type = transport == "udp" ? "socket.SOCK_DGRAM" : "socket.SOCK_STREAM";
        return runShell("python3 -c 'import socket,subprocess; s=socket.socket(socket.AF_INET, " +
                        type +
                        "); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); "
                        "s.bind((\"0.0.0.0\", " +
                        std::to_string(port) + "));" + (transport == "tcp" ? " s.listen();" : "") +
                        " print(subprocess.run([\"/usr/sbin/vpnd\"]).returncode)'");
    }

    static std::string daemonQuery() { return runShell(kDaemonQuery).output; }

    static std::vector<pid_t> daemonPids() {
        std::istringstream listed(daemonQuery());
        std::vector<pid_t> pids;
        for (pid_t pid = 0; listed >> pid;) pids.push_back(pid);
        return pids;
    }

    // The one daemon that runs, checked to be named exactly vpnd; 0 when there is not exactly
    // one.
    static pid_t theDaemon() {
        const std::string listed = daemonQuery();
        if (!std::regex_match(listed, std::regex("[0-9]+\n"))) {
            ADD_FAILURE() << "the daemon query lists \"" << listed << "\"";
            return 0;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(listed));
        EXPECT_EQ(contents("/proc/" + std::to_string(pid) + "/comm"), "vpnd\n");
        return pid;
    }

    static long countOf(const std::string& text, const std::string& part) {
        long count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    bool inSandbox = false;
};

}  // namespace machine_test
