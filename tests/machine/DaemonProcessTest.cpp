// The daemon's run as a process, on temporary files: refusing a configuration it cannot serve, or
// a log it cannot open, with its reason and no process left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "exec/ShellQuote.h"
#include "foundation/FileContents.h"
#include "tests/machine/ServerFiles.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using foundation::PlistValue;
using testing::HasSubstr;

// True when this process has no child left running, adopted or its own; those that have ended
// (such as the daemon's starting process, adopted when its shell ended first) are reaped.
bool noProcessLeft() {
    pid_t ended;
    while ((ended = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    return ended == -1 && errno == ECHILD;
}

class DaemonProcessTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { adoptOrphans(); }

    DaemonProcessTest() {
        ::mkdir((folder / "log").c_str(), 0755);
        writeFile(users, usersPropertyList());
        writeFile(chapSecrets, chapSecretsLine());
    }

    void writeConfiguration(const PlistValue::Dictionary& root) const {
        ASSERT_TRUE(foundation::writePropertyListToFile(root, configuration));
    }

    // The shell words that start the daemon on the test's files.
    std::string daemonCommand() const {
        std::string command = exec::shellQuote(DAEMON_PROBE);
        for (const std::string& argument : {configuration, users, chapSecrets, defaultLog}) {
            command += " " + exec::shellQuote(argument);
        }
        return command;
    }

    static std::string contents(const std::string& path) {
        return foundation::contentsOfFile(path).value_or("");
    }

    testsupport::TemporaryFolder folder;
    const std::string configuration = folder / "RemoteAccessServers.plist";
    const std::string users = folder / "users.plist";
    const std::string chapSecrets = folder / "chap-secrets";
    const std::string defaultLog = folder / "default.log";
    const std::string logFile = folder / "log/vpnd.log";
};

class RefusedStartTest : public DaemonProcessTest {
  protected:
    // Starts the daemon in the foreground and checks that it refused with EX_CONFIG, the run's
    // "server starting" and one line in `log` and no process left behind; answers that line.
    std::string refusedLine(const std::string& log) {
        const ShellRun run = runShell(daemonCommand());
        EXPECT_TRUE(run.outputEnded);
        EXPECT_EQ(exitCode(run.status), EX_CONFIG);
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(noProcessLeft());
        const std::string text = contents(log);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
        EXPECT_THAT(text.substr(0, text.find('\n') + 1), testing::EndsWith("]: server starting\n"));
        return text.substr(text.find('\n') + 1);
    }
};

TEST_F(RefusedStartTest, MissingConfigurationInTheDefaultLog) {
    EXPECT_THAT(refusedLine(defaultLog),
                testing::EndsWith("]: cannot start: " + configuration + ": no such file\n"));
}

TEST_F(RefusedStartTest, InvalidConfigurationInTheLogItNames) {
    PlistValue::Dictionary root = validConfiguration(logFile);
    replaceAt(root, {"Servers", "com.apple.ppp.l2tp", "DNS"}, std::nullopt);
    writeConfiguration(root);
    EXPECT_THAT(refusedLine(logFile),
                testing::EndsWith("]: cannot start: " + configuration +
                                  ": Servers/com.apple.ppp.l2tp/DNS is missing\n"));
}

TEST_F(RefusedStartTest, MissingAccountInTheLogTheConfigurationNames) {
    writeConfiguration(validConfiguration(logFile));
    std::filesystem::remove(chapSecrets);
    EXPECT_THAT(refusedLine(logFile),
                testing::EndsWith("]: cannot start: " + chapSecrets + ": no such file\n"));
}

// What the daemons could serve only weaker than asked, or not as asked: each refused with its
// line in the log the configuration names.
struct UnservedConfiguration {
    const char* name;
    std::vector<std::pair<std::vector<std::string>, PlistValue>> changes;
    std::string problem;  // what the line says after the configuration's path
};

void PrintTo(const UnservedConfiguration& unserved, std::ostream* out) { *out << unserved.name; }

class UnservedConfigurationTest : public RefusedStartTest,
                                  public testing::WithParamInterface<UnservedConfiguration> {};

TEST_P(UnservedConfigurationTest, IsRefusedWithItsLine) {
    PlistValue::Dictionary root = validConfiguration(logFile);
    for (const auto& [path, value] : GetParam().changes) replaceAt(root, path, value);
    writeConfiguration(root);
    EXPECT_THAT(refusedLine(logFile), testing::EndsWith("]: cannot start: " + configuration + ": " +
                                                        GetParam().problem + "\n"));
}

const std::vector<std::string> kPptpPpp{"Servers", "com.apple.ppp.pptp", "PPP"};
const std::vector<std::string> kL2tpPpp{"Servers", "com.apple.ppp.l2tp", "PPP"};

std::vector<std::string> at(std::vector<std::string> path, const std::string& key) {
    path.push_back(key);
    return path;
}

UnservedConfiguration lcpEchoes(const char* name, std::int64_t interval, std::int64_t failure) {
    return {name,
            {{at(kL2tpPpp, "LCPEchoEnabled"), 1},
             {at(kL2tpPpp, "LCPEchoInterval"), interval},
             {at(kL2tpPpp, "LCPEchoFailure"), failure}},
            "Servers/com.apple.ppp.l2tp/PPP has LCP echo values out of range"};
}

const std::string kOtherAuthenticator =
    "Servers/com.apple.ppp.l2tp/PPP/AuthenticatorProtocol asks for another authenticator than "
    "MSCHAP2, the only one served";
const std::string kMppeOff =
    "Servers/com.apple.ppp.pptp/PPP turns MPPE off, without which PPTP is not served";

INSTANTIATE_TEST_SUITE_P(
    RefusedStartTest, UnservedConfigurationTest,
    testing::Values(
        UnservedConfiguration{
            "PapBesideMschap2",
            {{at(kL2tpPpp, "AuthenticatorProtocol"), PlistValue::Array{"MSCHAP2", "PAP"}}},
            kOtherAuthenticator},
        UnservedConfiguration{"PapAlone",
                              {{at(kL2tpPpp, "AuthenticatorProtocol"), PlistValue::Array{"PAP"}}},
                              kOtherAuthenticator},
        UnservedConfiguration{
            "PptpWithoutMppeKeys", {{at(kPptpPpp, "MPPEKeySize128"), 0}}, kMppeOff},
        UnservedConfiguration{
            "PptpWithCompressionControlOff", {{at(kPptpPpp, "CCPEnabled"), 0}}, kMppeOff},
        lcpEchoes("LcpEchoIntervalZero", 0, 5), lcpEchoes("LcpEchoIntervalOverADay", 86401, 5),
        lcpEchoes("LcpEchoFailureZero", 60, 0), lcpEchoes("LcpEchoFailureOverAThousand", 60, 1001),
        UnservedConfiguration{
            "NegativeMaximumSessions",
            {{{"Servers", "com.apple.ppp.pptp", "Server", "MaximumSessions"}, -1}},
            "Servers/com.apple.ppp.pptp/Server/MaximumSessions is negative"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaemonProcessTest, WithoutAUsableLogSaysSoOnStandardErrorAndDoesNotStart) {
    const std::string unusable = folder / "missing/vpnd.log";
    writeConfiguration(validConfiguration(unusable));
    const ShellRun run = runShell(daemonCommand() + " 2>&1");
    EXPECT_EQ(exitCode(run.status), EX_CANTCREAT);
    EXPECT_THAT(run.output, HasSubstr("]: cannot open the log file " + unusable +
                                      ": No such file or directory\n"));
    EXPECT_TRUE(noProcessLeft());
}

}  // namespace
}  // namespace machine_test
