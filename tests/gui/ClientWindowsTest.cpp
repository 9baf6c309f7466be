// The client commands of the loaded window (their windows have no meta-object of their own, so
// they are found by object name): the setup sheet opens modal to the main window with
// "This machine's IP" as the address; the server log window opens once and is shown again.
#include "app/toolkit/qt/ClientWindows.h"

#include <gtest/gtest.h>

#include <QAction>

#include "app/clients/qt/ClientSetupSheet.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/gui/QtTestEnvironment.h"
#include "tests/support/ControllerHarness.h"

namespace {

using toolkit::QtWindowLayout;

class ClientCommands : public testing::Test {
  protected:
    void SetUp() override {
        toolkit::ActionTable actions = clientWindows.actions(layout);
        for (const char* name :
             {"startupItem", "useWABAction", "saveConfig", "loadConfig", "terminate"}) {
            actions[name] = [](toolkit::Sender) {};
        }
        layout = QtWindowLayout::load(services.bundle.pathForResource("MainWindow.ui"),
                                      services.bundle.resourcePath(), actions);
    }

    QMainWindow& window() { return layout->window.widget(); }
    QAction& menuItem(const char* name) { return *window().findChild<QAction*>(name); }

    exec::RecordingAuthorization authorization;
    testsupport::ServiceDoubles services{authorization, QUILLON_BUNDLE_CONTENTS};
    toolkit::ClientWindows clientWindows{services.bundle, {}};
    std::unique_ptr<QtWindowLayout> layout;
};

TEST_F(ClientCommands, SetUpAClientOpensTheSheetOnThisMachinesIp) {
    layout->myComputerIP.setStringValue("198.51.100.4");

    menuItem("setUpClientAction").trigger();

    const auto sheets = window().findChildren<QWidget*>("clientSetupSheet");
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.front()->isVisible());
    EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(static_cast<clients::ClientSetupSheet*>(sheets.front())->connection().serverAddress,
              "198.51.100.4");
}

TEST_F(ClientCommands, ServerLogOpensOneWindowAndShowsItAgain) {
    menuItem("serverLogAction").trigger();
    const auto opened = window().findChildren<QWidget*>("serverLogWindow");
    ASSERT_EQ(opened.size(), 1);
    opened.front()->close();

    menuItem("serverLogAction").trigger();

    const auto again = window().findChildren<QWidget*>("serverLogWindow");
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.front(), opened.front());
    EXPECT_TRUE(again.front()->isVisible());
}

}  // namespace
