// The machine's parts at their system paths inside the sandbox machine: the daemon as the
// application starts, finds and kills it, the startup-items runner and the startup item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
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
namespace {

using foundation::PlistValue;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

const std::string kConfiguration =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";
const std::string kUsers = "/etc/ppp/users.plist";
const std::string kChapSecrets = "/etc/ppp/chap-secrets";
const std::string kLog = "/var/log/ppp/vpnd.log";
const std::string kItemFolder = "/Library/StartupItems/VPN";
const std::string kItemScript = kItemFolder + "/VPN";

// The application's line that lists the daemon's process ids.
const char* const kDaemonQuery = "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2";

std::string contents(const std::string& path) {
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

    static void installServerFiles(const PlistValue::Dictionary& configuration) {
        ASSERT_TRUE(foundation::writePropertyListToFile(configuration, kConfiguration));
        ASSERT_TRUE(writeFile(kUsers, usersPropertyList()));
        ASSERT_TRUE(writeFile(kChapSecrets, chapSecretsLine()));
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

TEST_F(SandboxTest, DaemonStartedInTheBackgroundDetachesServesAndDiesOnKill9) {
    installServerFiles(validConfiguration(kLog));

    const ShellRun launch = runShell("/usr/sbin/vpnd &");
    EXPECT_TRUE(launch.outputEnded) << "the administrator shell's output never ended";
    EXPECT_EQ(exitCode(launch.status), 0);

    const pid_t daemon = theDaemon();
    ASSERT_GT(daemon, 0);
    const std::string log = contents(kLog);
    const std::string prefix = "vpnd[" + std::to_string(daemon) + "]: ";
    EXPECT_THAT(
        log, HasSubstr(prefix + "serving com.apple.ppp.pptp (PPTP): addresses 192.168.50.10 to "
                                "192.168.50.20, DNS servers 192.168.50.1, 8.8.8.8, search domain "
                                "vpn.example\n"));
    EXPECT_THAT(log, HasSubstr(prefix + "serving com.apple.ppp.l2tp (L2TP over IPSec): addresses "
                                        "192.168.50.10 to 192.168.50.20, DNS servers 192.168.50.1, "
                                        "8.8.8.8, search domain vpn.example\n"));
    EXPECT_THAT(log, HasSubstr(prefix + "VPN account: alice\n"));
    EXPECT_THAT(log, Not(HasSubstr(kSharedSecret)));
    EXPECT_THAT(log, Not(HasSubstr(kAccountPassword)));

    // The application's kill line: "kill -9 ", a blank, and the query's output.
    EXPECT_EQ(exitCode(runShell("kill -9  " + daemonQuery()).status), 0);
    EXPECT_TRUE(waitUntilGone(daemon)) << "still there after kill -9";
    EXPECT_EQ(daemonQuery(), "");
}

// How the machine stands while no daemon serves: the runtime folder, vpnd's filter and IPv4
// forwarding.
struct HostState {
    bool runtimeFolder;
    bool filter;
    std::string forwarding;
    bool operator==(const HostState&) const = default;
};

void PrintTo(const HostState& state, std::ostream* out) {
    *out << "{folder " << state.runtimeFolder << ", filter " << state.filter << ", forwarding "
         << state.forwarding << "}";
}

HostState hostState() {
    return {std::filesystem::exists("/var/run/vpnd"),
            runShell("nft list table inet vpnd >/dev/null 2>&1").status == 0,
            contents("/proc/sys/net/ipv4/ip_forward")};
}

TEST_F(SandboxTest, ServesWithItsDaemonsAndPutsTheMachineBackOnSigterm) {
    installServerFiles(validConfiguration(kLog));
    const HostState before = hostState();

    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    const pid_t daemon = theDaemon();
    ASSERT_GT(daemon, 0);
    EXPECT_EQ(::getsid(daemon), daemon) << "not the leader of a session of its own";
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(daemon) + "/cwd"), "/");
    const std::string log = contents(kLog);
    for (const char* ready :
         {"]: charon is ready\n", "]: xl2tpd is ready\n", "]: pptpd is ready\n"}) {
        EXPECT_THAT(log, HasSubstr(ready));
    }
    EXPECT_THAT(log, HasSubstr("]: xl2tpd: "));
    // The kernel is probed before the daemon is ready: once the caller has its answer the daemon
    // spawns nothing, so a stop's re-check never meets a child still bearing the daemon's name.
    const auto kernelWarning = log.find("]: warning: this kernel has no PPP");
    ASSERT_NE(kernelWarning, std::string::npos);
    EXPECT_LT(kernelWarning, log.find("]: running\n"));
    EXPECT_EQ(hostState(), (HostState{true, true, "1\n"}));
    struct stat folder {};
    ASSERT_EQ(::stat("/var/run/vpnd", &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat("/var/run/vpnd/swanctl.conf", &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0600u);

    ASSERT_EQ(::kill(daemon, SIGTERM), 0);
    EXPECT_TRUE(waitUntilGone(daemon));
    EXPECT_THAT(contents(kLog), HasSubstr("]: stopping on SIGTERM\n"));
    EXPECT_THAT(contents(kLog), HasSubstr("]: stopped charon\n"));
    EXPECT_EQ(hostState(), before);
}

// A child that ends ends the service: the others are stopped and the daemon exits, so the
// application's status shows the server off rather than a server that half serves.
TEST_F(SandboxTest, ADaemonThatEndsStopsTheOthersAndTheDaemon) {
    installServerFiles(validConfiguration(kLog));
    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    const pid_t daemon = theDaemon();
    ASSERT_GT(daemon, 0);

    ASSERT_EQ(exitCode(runShell("pkill -KILL -x xl2tpd").status), 0);
    EXPECT_TRUE(waitUntilGone(daemon));
    EXPECT_THAT(contents(kLog),
                HasSubstr("]: xl2tpd was killed by KILL: stopping the other daemons\n"));
    EXPECT_NE(exitCode(runShell("pgrep -x 'charon|pptpd'").status), 0);
    EXPECT_FALSE(std::filesystem::exists("/var/run/vpnd"));
}

// A start that fails while the filter is still being installed takes everything back: the
// filter is waited for and removed rather than left to drop L2TP, and charon is stopped.
TEST_F(SandboxTest, AStartThatFailsHalfwayLeavesTheMachineAsItWas) {
    installServerFiles(validConfiguration(kLog));
    const HostState before = hostState();
    // This machine's own copy, which lives only as long as this test's machine.
    ASSERT_TRUE(std::filesystem::remove("/usr/sbin/pptpd"));

    EXPECT_EQ(exitCode(runShell("/usr/sbin/vpnd").status), EX_OSERR);
    EXPECT_THAT(contents(kLog),
                HasSubstr("]: cannot start: run /usr/sbin/pptpd: No such file or directory\n"));
    EXPECT_THAT(contents(kLog), HasSubstr("]: stopped charon\n"));
    EXPECT_EQ(hostState(), before);
    EXPECT_EQ(daemonQuery(), "");
}

// A plain user's listener on the PPTP port, for as long as the start takes: the line names it,
// and the carriage return she put in its name is escaped as the log escapes every control byte.
TEST_F(SandboxTest, APortAlreadyTakenIsRefusedWithOneLineNamingItsHolder) {
    installServerFiles(validConfiguration(kLog));
    const ShellRun start = runShell(
        "setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c 'import "
        "socket,time; open(\"/proc/self/comm\", \"w\").write(\"port\\rholder\"); "
        "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); "
        "s.bind((\"0.0.0.0\", 1723)); s.listen(); time.sleep(20)' </dev/null >/dev/null 2>&1 & "
        "holder=$!; for try in $(seq 100); do ss -Htln 'sport = :1723' | grep -q . && break; "
        "sleep 0.05; done; echo $holder; /usr/sbin/vpnd; echo $?; kill $holder");
    std::istringstream output(start.output);
    std::string holder;
    std::string status;
    output >> holder >> status;
    EXPECT_EQ(status, std::to_string(EX_CONFIG));
    EXPECT_THAT(contents(kLog), HasSubstr("]: cannot start: TCP port 1723 (PPTP) is already taken "
                                          "by port\\015holder (pid " +
                                          holder + ") of user nobody\n"));
    EXPECT_EQ(daemonQuery(), "");
}

// With the DNS add-on installed, its named serves too, and answers on an address that appears
// once it runs, as the server's end of a client's link does.
TEST_F(SandboxTest, RunsTheDnsAddOnsNamedWhereVpnClientsReachIt) {
    installServerFiles(validConfiguration(kLog));
    ASSERT_EQ(exitCode(runShell("tar -C /usr/local -xjf " +
                                exec::shellQuote(BUNDLE_RESOURCES "/vpndns.bgz"))
                           .status),
              0);
    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    ASSERT_GT(theDaemon(), 0);
    EXPECT_THAT(contents(kLog), HasSubstr("]: named is ready\n"));

    ASSERT_EQ(
        exitCode(
            runShell("ip link add vpnlink type veth peer name vpnpeer && ip link set vpnlink up && "
                     "ip addr add 192.168.50.10/32 dev vpnlink")
                .status),
        0);
    // dig succeeds once an answer comes back, whatever it says; ten seconds at the most.
    const ShellRun asked = runShell(
        "for try in $(seq 20); do dig +time=1 +tries=1 @192.168.50.10 home. SOA >/dev/null && "
        "echo answered && exit; sleep 0.5; done",
        std::chrono::seconds(30));
    EXPECT_EQ(asked.output, "answered\n");
}

struct Refusal {
    const char* name;
    std::optional<PlistValue::Dictionary> configuration;  // nullopt: no configuration file
    bool withUsersFile;
    std::string line;  // the log line after "vpnd[pid]: "
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

PlistValue::Dictionary withoutActiveServers() {
    PlistValue::Dictionary configuration = validConfiguration(kLog);
    configuration.erase("ActiveServers");
    return configuration;
}

class RefusalTest : public SandboxTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, LogsOneLineAndExitsWithoutDaemon) {
    const Refusal& refusal = GetParam();
    installServerFiles(refusal.configuration.value_or(validConfiguration(kLog)));
    if (!refusal.configuration) std::filesystem::remove(kConfiguration);
    if (!refusal.withUsersFile) std::filesystem::remove(kUsers);

    const ShellRun run = runShell("/usr/sbin/vpnd");
    EXPECT_EQ(exitCode(run.status), EX_CONFIG);
    const std::string log = contents(kLog);
    EXPECT_EQ(countOf(log, "\n"), 1) << log;
    EXPECT_THAT(log, EndsWith("]: " + refusal.line + "\n"));
    EXPECT_EQ(daemonQuery(), "");
}

INSTANTIATE_TEST_SUITE_P(
    SandboxTest, RefusalTest,
    testing::Values(Refusal{"MissingConfiguration", std::nullopt, true,
                            "cannot start: " + kConfiguration + ": no such file"},
                    Refusal{"InvalidConfiguration", withoutActiveServers(), true,
                            "cannot start: " + kConfiguration + ": ActiveServers is missing"},
                    Refusal{"MissingAccount", validConfiguration(kLog), false,
                            "cannot start: " + kUsers + ": no such file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SandboxTest, StartupItemsRunnerStartsTheInstalledVpnItem) {
    installServerFiles(validConfiguration(kLog));
    installStartupItem();

    const ShellRun boot = runShell(exec::shellQuote(STARTUP_ITEMS_RUNNER));
    EXPECT_TRUE(boot.outputEnded);
    EXPECT_EQ(exitCode(boot.status), 0);
    EXPECT_GT(theDaemon(), 0);
    EXPECT_THAT(contents(kLog), HasSubstr("]: running\n"));
}

class StartupScriptTest : public SandboxTest {
  protected:
    // Installs the server's files and the startup item and starts the item's script; answers the
    // daemon it started (0 when it did not).
    pid_t startedDaemon() {
        installServerFiles(validConfiguration(kLog));
        installStartupItem();
        EXPECT_EQ(exitCode(runShell(kItemScript + " start").status), 0);
        return theDaemon();
    }
};

TEST_F(StartupScriptTest, StartsNoSecondDaemonAndStopsIt) {
    const pid_t daemon = startedDaemon();
    ASSERT_GT(daemon, 0);

    const ShellRun again = runShell(kItemScript + " start");
    EXPECT_EQ(exitCode(again.status), 0);
    EXPECT_EQ(again.output, "VPN server already running\n");
    EXPECT_EQ(theDaemon(), daemon);
    EXPECT_EQ(countOf(contents(kLog), "]: running\n"), 1);

    EXPECT_EQ(exitCode(runShell(kItemScript + " stop").status), 0);
    EXPECT_TRUE(waitUntilGone(daemon));
    EXPECT_EQ(daemonQuery(), "");
    EXPECT_THAT(contents(kLog), HasSubstr("]: stopping on SIGTERM\n"));
}

TEST_F(StartupScriptTest, RestartReplacesTheDaemon) {
    const pid_t first = startedDaemon();
    ASSERT_GT(first, 0);

    EXPECT_EQ(exitCode(runShell(kItemScript + " restart").status), 0);
    EXPECT_TRUE(waitUntilGone(first));
    const pid_t second = theDaemon();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace machine_test
