// The application main run in the test process over test services, with a private instance
// folder and no machine parts required unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "app/toolkit/qt/ApplicationMain.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/support/ControllerHarness.h"

namespace guitest {

class ApplicationRun : public ::testing::Test {
  protected:
    // Runs the application until something ends its event loop; stderr is kept in `reported`.
    int run() {
        ::testing::internal::CaptureStderr();
        const int status = toolkit::runApplication(*qApp, services.services(), surroundings);
        reported = ::testing::internal::GetCapturedStderr();
        return status;
    }

    exec::RecordingAuthorization authorization;
    testsupport::ServiceDoubles services{authorization, QUILLON_BUNDLE_CONTENTS};
    testsupport::TemporaryFolder instanceFolder;
    toolkit::LaunchSurroundings surroundings{
        .instanceFolder = QString::fromStdString(instanceFolder.path()), .machineParts = {}};
    std::string reported;
};

}  // namespace guitest
