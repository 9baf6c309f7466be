// How long the daemon waits for its children to become ready: a limit counted again at each
// child that becomes ready, so that a slow start is not taken for a failed one.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/FileContents.h"
#include "machine/vpnd/Supervisor.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;

class SupervisorReadinessTest : public testing::Test {
  protected:
    // A child that creates its file in the folder after `seconds` (never when there are none) and
    // then lives on; it counts as ready once the file is there. As process 1 of its PID namespace
    // it heeds only the signals it handles: it ends on SIGTERM, as the real daemons do.
    void startChildReadyAfter(const std::string& name, const std::string& seconds) {
        const std::string mark = folder / name;
        const std::string becomeReady =
            seconds.empty() ? "" : "sleep " + seconds + "; touch '" + mark + "'; ";
        supervisor.start(
            name, {"/bin/sh", "-c", "trap 'exit 0' TERM; " + becomeReady + "sleep 60 & wait"},
            [mark] { return ::access(mark.c_str(), F_OK) == 0; });
    }

    std::string logged() const {
        return foundation::contentsOfFile(folder / "vpnd.log").value_or("");
    }

    const testsupport::TemporaryFolder folder;
    const vpnd::DaemonLog log = vpnd::DaemonLog::open(folder / "vpnd.log");
    const vpnd::DaemonSignals signals;
    vpnd::Supervisor supervisor{log, signals};
};

// Together they take longer than the limit, but neither waits longer than it after the other.
TEST_F(SupervisorReadinessTest, ChildrenReadyOneAfterTheOtherWithinTheLimitEachAreWaitedFor) {
    startChildReadyAfter("first", "2.5");
    startChildReadyAfter("second", "5");
    EXPECT_TRUE(supervisor.waitUntilReady(4000, [] {})) << logged();
    EXPECT_THAT(logged(),
                AllOf(HasSubstr("]: waiting for first, second to become ready\n"),
                      HasSubstr("]: first is ready\n"), HasSubstr("]: second is ready\n")));
}

TEST_F(SupervisorReadinessTest, AChildNeverReadyEndsTheWaitAtTheLimitAndIsNamed) {
    startChildReadyAfter("prompt", "0");
    startChildReadyAfter("never", "");
    EXPECT_FALSE(supervisor.waitUntilReady(2000, [] {}));
    // The prompt child may be ready at the first look already.
    EXPECT_THAT(logged(),
                AllOf(ContainsRegex("\\]: waiting for (prompt, )?never to become ready\n"),
                      HasSubstr("]: never did not become ready\n")));
    EXPECT_THAT(logged(), testing::Not(HasSubstr("prompt did not become ready")));
}

}  // namespace
}  // namespace machine_test
