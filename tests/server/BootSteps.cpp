// The two halves of a reboot test, run by boot-test.sh in one machine with a shutdown between
// them: a start before the shutdown, and a launch after the next boot.
#include <gtest/gtest.h>

#include "exec/auth/DirectAuthorization.h"
#include "tests/support/ControllerHarness.h"

namespace {

TEST(BootSteps, StartTheServerAndQuit) {
    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness(authorization, QUILLON_BUNDLE_CONTENTS);
    harness.controller.awakeFromNib();
    harness.fill(testsupport::validSettingsForm());

    harness.controller.startupItem(nullptr);
    harness.controller.applicationWillTerminate(nullptr);

    EXPECT_EQ(harness.layout.statusText.stringValue(), "Started");
}

TEST(BootSteps, LaunchAfterTheBootShowsTheServerStarted) {
    exec::DirectAuthorization authorization;
    testsupport::ControllerHarness harness(authorization, QUILLON_BUNDLE_CONTENTS);

    harness.controller.awakeFromNib();

    EXPECT_EQ(harness.layout.statusText.stringValue(), "Started");
    EXPECT_EQ(harness.layout.onStatus.imageName(), "green.png");
    EXPECT_EQ(harness.layout.userName.stringValue(), "roadwarrior");
    EXPECT_FALSE(harness.layout.userName.isEnabled());
}

}  // namespace
