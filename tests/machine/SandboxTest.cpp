// The machine's parts at their system paths inside the sandbox machine: the daemon as the
// application starts, finds and kills it, the startup-items runner and the startup item.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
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
#include "tests/machine/DaemonInSandbox.h"
#include "tests/machine/ServerFiles.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/SandboxMachine.h"

namespace machine_test {
namespace {

using foundation::PlistValue;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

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

// How the machine stands while no daemon serves: the runtime folder, vpnd's filter, IPv4
// forwarding, the first port a plain user may bind and the kernel's IPSec policies.
struct HostState {
    bool runtimeFolder;
    bool filter;
    std::string forwarding;
    std::string firstPortForAll;
    std::string ipsecPolicies;
    bool operator==(const HostState&) const = default;
};

void PrintTo(const HostState& state, std::ostream* out) {
    *out << "{folder " << state.runtimeFolder << ", filter " << state.filter << ", forwarding "
         << state.forwarding << ", first port for all " << state.firstPortForAll << ", policies "
         << state.ipsecPolicies << "}";
}

HostState hostState() {
    return {std::filesystem::exists("/var/run/vpnd"),
            runShell("nft list table inet vpnd >/dev/null 2>&1").status == 0,
            contents("/proc/sys/net/ipv4/ip_forward"),
            contents("/proc/sys/net/ipv4/ip_unprivileged_port_start"),
            // Not charon's socket policies, which are its sockets' and go with them.
            runShell("for way in in out fwd; do ip xfrm policy list dir $way; done").output};
}

// The policies charon installs for an L2TP client's transport-mode SA (this kernel takes
// policies without ESP, not the SAs), and one that is none of the server's.
const char* const kL2tpClientPolicies =
    "ip xfrm policy add src 192.0.2.1/32 dst 192.0.2.10/32 proto udp sport 1701 dir out "
    "tmpl src 192.0.2.1 dst 192.0.2.10 proto esp reqid 1 mode transport && "
    "ip xfrm policy add src 192.0.2.10/32 dst 192.0.2.1/32 proto udp dport 1701 dir in "
    "tmpl src 192.0.2.10 dst 192.0.2.1 proto esp reqid 1 mode transport";
const char* const kOtherPolicy =
    "ip xfrm policy add src 192.0.2.10/32 dst 192.0.2.1/32 proto tcp dport 22 dir in "
    "tmpl src 192.0.2.10 dst 192.0.2.1 proto esp reqid 9 mode transport";

// A record as pppd's ip-up hook writes it for a client's link.
void sendSessionRecord(const std::string& record) {
    const int fifo = ::open("/var/run/vpnd/sessions", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const std::string line = record + "\n";
    EXPECT_EQ(::write(fifo, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fifo);
}

// True once the log holds `part`; ten seconds at the most.
bool logHolds(const std::string& part) {
    for (int round = 0; round < 200; ++round) {
        if (contents(kLog).find(part) != std::string::npos) return true;
        ::usleep(50000);
    }
    return false;
}

const std::string kSessionUp =
    "session up: interface=ppp0 service=L2TP client=192.0.2.10 address=10.0.8.16 "
    "account=\"alice\"";
const std::string kSessionDown =
    "session down: interface=ppp0 service=L2TP client=192.0.2.10 address=10.0.8.16 "
    "account=\"alice\"";

// True once no guardian is left: its work done, it ends with its daemon (and may take a moment
// to be reaped); five seconds at the most.
bool guardianGone() {
    for (int round = 0; round < 100; ++round) {
        if (exitCode(runShell("pgrep -x vpnguard").status) != 0) return true;
        ::usleep(50000);
    }
    return false;
}

// The log's lines without their time stamps: "vpnd[pid]: message".
std::vector<std::string> logMessages() {
    std::istringstream lines(contents(kLog));
    std::vector<std::string> messages;
    for (std::string line; std::getline(lines, line);) {
        messages.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return messages;
}

// Its last `count` messages.
std::vector<std::string> lastLogMessages(std::size_t count) {
    const std::vector<std::string> messages = logMessages();
    return {messages.end() - static_cast<long>(std::min(count, messages.size())), messages.end()};
}

TEST_F(SandboxTest, ServesWithItsDaemonsAndPutsTheMachineBackOnSigterm) {
    installServerFiles(validConfiguration(kLog));
    ASSERT_EQ(runShell(kOtherPolicy).status, 0);
    const HostState before = hostState();
    // What a killed server left in the kernel, for this start to clear.
    ASSERT_EQ(runShell(kL2tpClientPolicies).status, 0);

    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    const pid_t daemon = theDaemon();
    ASSERT_GT(daemon, 0);
    const std::string prefix = "vpnd[" + std::to_string(daemon) + "]: ";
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
    EXPECT_EQ(hostState(), (HostState{true, true, "1\n", "1702\n", before.ipsecPolicies}));
    struct stat folder {};
    ASSERT_EQ(::stat("/var/run/vpnd", &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat("/var/run/vpnd/swanctl.conf", &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0600u);

    sendSessionRecord("up L2TP ppp0 192.0.2.10 10.0.8.16 616c696365");
    ASSERT_TRUE(logHolds(prefix + kSessionUp));
    ASSERT_EQ(runShell(kL2tpClientPolicies).status, 0);

    ASSERT_EQ(::kill(daemon, SIGTERM), 0);
    EXPECT_TRUE(waitUntilGone(daemon));
    EXPECT_TRUE(guardianGone());
    EXPECT_THAT(contents(kLog), HasSubstr("]: stopping on SIGTERM\n"));
    EXPECT_THAT(contents(kLog), HasSubstr("]: stopped charon\n"));
    // Written before the daemon leaves its caller, under the pid it had then.
    EXPECT_THAT(logMessages().front(), testing::MatchesRegex("vpnd\\[[0-9]+\\]: server starting"));
    EXPECT_THAT(lastLogMessages(2),
                testing::ElementsAre(prefix + kSessionDown, prefix + "server stopped"));
    EXPECT_EQ(hostState(), before);
}

// The application stops the server with kill -9: its guardian, which the daemon query does not
// count, stops the daemons, puts the machine back and closes the run in the log before the
// killed daemon leaves the process list, and then ends too.
TEST_F(SandboxTest, AKilledDaemonsGuardianPutsTheMachineBackBeforeTheDaemonIsGone) {
    installServerFiles(validConfiguration(kLog));
    ASSERT_EQ(
        runShell("echo 0 >/proc/sys/net/ipv4/ip_forward && " + std::string(kOtherPolicy)).status,
        0);
    const HostState before = hostState();
    ASSERT_EQ(before.forwarding, "0\n");
    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    const pid_t daemon = theDaemon();
    ASSERT_GT(daemon, 0);
    EXPECT_NE(runShell("pgrep -x vpnguard").output, "") << "no guardian";
    const std::string prefix = "vpnd[" + std::to_string(daemon) + "]: ";
    ASSERT_EQ(runShell(kL2tpClientPolicies).status, 0);
    sendSessionRecord("up L2TP ppp0 192.0.2.10 10.0.8.16 616c696365");
    ASSERT_TRUE(logHolds(prefix + kSessionUp));

    ASSERT_EQ(exitCode(runShell("kill -9  " + daemonQuery()).status), 0);
    ASSERT_TRUE(waitUntilGone(daemon));

    EXPECT_EQ(hostState(), before);
    EXPECT_NE(exitCode(runShell("pgrep -x 'charon|xl2tpd|pptpd'").status), 0);
    EXPECT_THAT(lastLogMessages(3),
                testing::ElementsAre(
                    prefix + "killed by KILL: its daemons are stopped and the machine is put back",
                    prefix + kSessionDown, prefix + "server stopped"));
    EXPECT_TRUE(guardianGone());
}

// The log holds what clients did and who they are: administrators read it, others do not,
// whoever made the file (the application's touch makes it 0644).
TEST_F(SandboxTest, TheLogIsRootAdminAndUnreadableByOthers) {
    installServerFiles(validConfiguration(kLog));
    ASSERT_EQ(runShell("umask 022 && touch " + kLog).status, 0);
    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    ASSERT_GT(theDaemon(), 0);

    struct stat log {};
    ASSERT_EQ(::stat(kLog.c_str(), &log), 0);
    const group* admin = ::getgrnam("admin");
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(log.st_uid, 0u);
    EXPECT_EQ(log.st_gid, admin->gr_gid);
    EXPECT_EQ(log.st_mode & 07777, 0640u);
    const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup ";
    EXPECT_NE(exitCode(runShell(asNobody + "--clear-groups cat " + kLog).status), 0);
    EXPECT_THAT(
        runShell(asNobody + "--groups=" + std::to_string(admin->gr_gid) + " cat " + kLog).output,
        HasSubstr("]: running\n"));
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
    EXPECT_THAT(contents(kLog), EndsWith("]: server stopped\n"));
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
    EXPECT_THAT(contents(kLog), EndsWith("]: server stopped\n"));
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
    ASSERT_NO_FATAL_FAILURE(installDnsAddOn());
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

// The add-on's named holds no root's rights while it serves (a zone line that names a file makes
// it read only what its own user may), and does not tell its version to whoever asks.
TEST_F(SandboxTest, RunsTheDnsAddOnsNamedAsItsOwnUserWithItsVersionHidden) {
    installServerFiles(validConfiguration(kLog));
    ASSERT_NO_FATAL_FAILURE(installDnsAddOn());
    ASSERT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
    ASSERT_GT(theDaemon(), 0);
    ASSERT_THAT(contents(kLog), HasSubstr("]: named is ready\n"));

    EXPECT_EQ(runShell("ps -o user= -C named").output, "bind\n");
    const ShellRun version = runShell(
        "ip link set lo up; dig +short +time=2 +tries=3 "
        "@127.0.0.1 version.bind CH TXT; echo asked",
        std::chrono::seconds(30));
    EXPECT_EQ(version.output, "asked\n") << "named told its version";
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
    // The run's mark, then the reason; no "server stopped", as nothing was started.
    EXPECT_THAT(log, testing::MatchesRegex("[0-9-]+ [0-9:]+ vpnd\\[[0-9]+\\]: server starting\n"
                                           "[0-9-]+ [0-9:]+ vpnd\\[[0-9]+\\]: [^\n]*\n"));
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
