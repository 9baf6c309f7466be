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
