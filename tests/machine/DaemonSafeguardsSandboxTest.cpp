// What the daemon promises the machine while it starts, serves and stops, each shown where it can
// fail: forwarding put back from a value the test chose, readiness that waits for slow daemons,
// the stop order, the refusals of a taken DNS port and of a filter that cannot be installed, and
// no descendant of a daemon outliving a killed vpnd.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sysexits.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "machine/vpnd/ListeningPorts.h"
#include "tests/machine/DaemonInSandbox.h"

namespace machine_test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kForwarding = "/proc/sys/net/ipv4/ip_forward";

// The machine's own copy of `program` (which lives as long as this test's machine) becomes a
// shell script with `body`; the real program stays beside it as PROGRAM.real.
void replaceProgram(const std::string& program, const std::string& body) {
    if (!std::filesystem::exists(program + ".real")) {
        std::filesystem::rename(program, program + ".real");
    }
    std::ofstream(program) << "#!/bin/sh\n" << body;
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
}

// The processes below `ancestor` in the process tree, by pid, with their command names.
std::map<pid_t, std::string> descendantsOf(pid_t ancestor) {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the command name may hold blanks and parentheses.
        const std::string stat = contents(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        const pid_t pid = std::stoi(name);
        parents[pid] = parent;
        names[pid] = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
    }
    std::map<pid_t, std::string> below;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if ((parent == ancestor || below.contains(parent)) && !below.contains(pid)) {
                below[pid] = names[pid];
                grew = true;
            }
        }
    }
    return below;
}

// The names in "started NAME (pid N)" or "stopped NAME" lines of `log`, in their order.
std::vector<std::string> namesInLines(const std::string& log, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex line("\\]: " + pattern);
    for (auto match = std::sregex_iterator(log.begin(), log.end(), line);
         match != std::sregex_iterator(); ++match) {
        found.push_back((*match)[1]);
    }
    return found;
}

class DaemonSafeguardsTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        installServerFiles(validConfiguration(kLog));
    }

    // Starts the daemon as the application does and answers it (0 when none runs).
    static pid_t started() {
        EXPECT_EQ(exitCode(runShell("/usr/sbin/vpnd &").status), 0);
        return theDaemon();
    }

    // The process that started `child` (its guardian, for the daemon), or -1.
    static pid_t parentOf(pid_t child) {
        std::istringstream status(contents("/proc/" + std::to_string(child) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("PPid:")) return std::stoi(line.substr(5));
        }
        return -1;
    }

    static void stop(pid_t daemon, int signal) {
        ASSERT_EQ(::kill(daemon, signal), 0);
        ASSERT_TRUE(waitUntilGone(daemon));
    }

    // A machine's network namespace starts with forwarding as this host has it, often on: set
    // off, a restore that never happens shows.
    static void setForwarding(const std::string& value) {
        ASSERT_TRUE(writeFile(kForwarding, value + "\n"));
        ASSERT_EQ(contents(kForwarding), value + "\n");
    }
};

TEST_F(DaemonSafeguardsTest, ForwardingIsOnWhileServingAndPutBackOffOnSigterm) {
    setForwarding("0");
    const pid_t daemon = started();
    ASSERT_GT(daemon, 0);
    EXPECT_EQ(contents(kForwarding), "1\n");

    stop(daemon, SIGTERM);
    EXPECT_EQ(contents(kForwarding), "0\n");
}

// A daemon killed together with its guardian (as in a crash of the machine's processes) cannot
// put forwarding back; the next start must keep the value it kept, not the "on" that it left, so
// that its SIGTERM puts the machine back as it was before either.
TEST_F(DaemonSafeguardsTest, AfterAKill9TheNextStartPutsBackWhatTheKilledDaemonFound) {
    setForwarding("0");
    const pid_t killed = started();
    ASSERT_GT(killed, 0);
    const pid_t guardian = parentOf(killed);
    ASSERT_GT(guardian, 1);
    ASSERT_EQ(::kill(guardian, SIGKILL), 0);
    stop(killed, SIGKILL);
    ASSERT_EQ(contents(kForwarding), "1\n") << "a killed daemon cannot have put it back";

    const pid_t next = started();
    ASSERT_GT(next, 0);
    stop(next, SIGTERM);
    EXPECT_EQ(contents(kForwarding), "0\n");
}

TEST_F(DaemonSafeguardsTest, SigtermStopsTheDaemonsTheLastStartedFirst) {
    const pid_t daemon = started();
    ASSERT_GT(daemon, 0);
    stop(daemon, SIGTERM);

    const std::string log = contents(kLog);
    std::vector<std::string> startOrder = namesInLines(log, "started ([a-z0-9]+) \\(pid");
    ASSERT_EQ(startOrder.size(), 3u) << log;
    std::reverse(startOrder.begin(), startOrder.end());
    EXPECT_EQ(namesInLines(log, "stopped ([a-z0-9]+)\n"), startOrder) << log;
}

// pptpd and xl2tpd stand-ins that take two seconds before the real daemons bind their ports:
// the caller's `vpnd &` returns once all of them listen, not once they were started.
TEST_F(DaemonSafeguardsTest, TheStartReturnsOnlyOnceEveryPortListens) {
    for (const std::string program : {"/usr/sbin/pptpd", "/usr/sbin/xl2tpd"}) {
        replaceProgram(program, "sleep 2\nexec " + program + ".real \"$@\"\n");
    }
    ASSERT_GT(started(), 0);

    using vpnd::Transport;
    EXPECT_TRUE(vpnd::isPortTaken(Transport::tcp, 1723)) << "PPTP";
    EXPECT_TRUE(vpnd::isPortTaken(Transport::udp, 1701)) << "L2TP";
    EXPECT_TRUE(vpnd::isPortTaken(Transport::udp, 500)) << "IKE";
    EXPECT_TRUE(vpnd::isPortTaken(Transport::udp, 4500)) << "IKE with NAT traversal";
    EXPECT_THAT(contents(kLog), HasSubstr("]: running\n"));
}

TEST_F(DaemonSafeguardsTest, WithTheDnsAddOnATakenDnsPortIsRefused) {
    ASSERT_NO_FATAL_FAILURE(installDnsAddOn());
    EXPECT_EQ(runDaemonWhilePortTaken("udp", 53).output, std::to_string(EX_CONFIG) + "\n");
    EXPECT_THAT(contents(kLog),
                HasSubstr("]: cannot start: UDP port 53 (DNS) is already taken by "));
    EXPECT_EQ(daemonQuery(), "");
}

// Without the filter, L2TP without IPSec would reach xl2tpd: no filter, no xl2tpd.
TEST_F(DaemonSafeguardsTest, AFilterThatCannotBeInstalledStopsTheStartBeforeXl2tpd) {
    replaceProgram("/usr/sbin/nft", "exit 1\n");

    EXPECT_EQ(exitCode(runShell("/usr/sbin/vpnd").status), EX_OSERR);
    const std::string log = contents(kLog);
    EXPECT_THAT(log, HasSubstr("]: cannot start: cannot install the filter that guards the VPN's "
                               "ports (nft -f /var/run/vpnd/filter.nft failed)\n"));
    EXPECT_THAT(log, Not(HasSubstr("started xl2tpd")));
    EXPECT_NE(exitCode(runShell("pgrep -x xl2tpd").status), 0);
    EXPECT_EQ(daemonQuery(), "");
}

// This kernel has no PPP, so the pppd that pptpd's call process starts for a call is a stand-in
// that lives on and shrugs off SIGTERM and SIGHUP. Everything below the daemon at its kill, that
// pppd and the call process among it, ends with it.
TEST_F(DaemonSafeguardsTest, NoDescendantOfTheDaemonsOutlivesAKilledDaemon) {
    replaceProgram("/usr/sbin/pppd",
                   "trap '' TERM HUP INT\nfor second in $(seq 60); do sleep 1; done\n");
    // The pptp client wants an address that is not loopback's: one on a veth pair of this
    // machine's own network, which the call never leaves.
    ASSERT_EQ(exitCode(runShell("ip link add qserver type veth peer name qpeer && "
                                "ip addr add 192.0.2.1/24 dev qserver && ip link set qserver up && "
                                "ip link set qpeer up")
                           .status),
              0);
    const pid_t daemon = started();
    ASSERT_GT(daemon, 0);
    // The client holds its control connection and call open for as long as the test needs.
    runShell("(timeout 30 pptp 192.0.2.1 --nolaunchpppd </dev/null >/dev/null 2>&1 &)");

    std::map<pid_t, std::string> below = descendantsOf(daemon);
    const auto hasPppd = [&below] {
        return std::any_of(below.begin(), below.end(),
                           [](const auto& process) { return process.second == "pppd"; });
    };
    for (int round = 0; round < 200 && !hasPppd(); ++round) {
        ::usleep(50000);
        below = descendantsOf(daemon);
    }
    ASSERT_TRUE(hasPppd()) << contents(kLog);

    stop(daemon, SIGKILL);
    for (const auto& [pid, name] : below) {
        EXPECT_TRUE(waitUntilGone(pid, 5s)) << name << " " << pid << " outlived the daemon";
    }
}

}  // namespace
}  // namespace machine_test
