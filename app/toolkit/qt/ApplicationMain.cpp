#include "app/toolkit/qt/ApplicationMain.h"

#include <cstdlib>
#include <iostream>

#include "app/toolkit/qt/PlatformNoise.h"
#include "app/toolkit/qt/QtAlertPanel.h"
#include "app/toolkit/qt/QtWindowLayout.h"
#include "app/toolkit/qt/QtWorkspace.h"
#include "app/toolkit/qt/UnattendedRun.h"
#include "exec/auth/DirectAuthorization.h"

namespace toolkit {

namespace {

constexpr const char* kLayoutFile = "MainWindow.ui";

// The actions that the layout's controls name, and the methods they call.
ActionTable controllerActions(VPN_VantorelAppDelegate& controller, QApplication& application) {
    return {
        {"startupItem", [&controller](Sender sender) { controller.startupItem(sender); }},
        {"useWABAction", [&controller](Sender sender) { controller.useWABAction(sender); }},
        {"saveConfig", [&controller](Sender sender) { controller.saveConfig(sender); }},
        {"loadConfig", [&controller](Sender sender) { controller.loadConfig(sender); }},
        {"terminate", [&application](Sender) { application.quit(); }},
    };
}

}  // namespace

int applicationMain(int argc, char** argv) {
    silencePlatformNoise();
    QApplication application(argc, argv);
    exec::DirectAuthorization authorization;
    QtAlertPanel alerts;
    QtWorkspace workspace;
    foundation::UserDefaults defaults;
    const foundation::Bundle bundle = foundation::Bundle::mainBundle();
    return runApplication(application, {authorization, alerts, workspace, defaults, bundle});
}

int runApplication(QApplication& application, const ControllerServices& services) {
    QApplication::setApplicationDisplayName("VPN Quillon");
    QApplication::setQuitOnLastWindowClosed(false);
    UnattendedRun unattended(application);

    VPN_VantorelAppDelegate controller(services);
    std::unique_ptr<QtWindowLayout> layout;
    try {
        layout = QtWindowLayout::load(services.bundle.pathForResource(kLayoutFile),
                                      services.bundle.resourcePath(),
                                      controllerActions(controller, application));
    } catch (const LayoutError& error) {
        std::cerr << "VPN Quillon: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
    layout->connect(controller);
    controller.awakeFromNib();

    QMainWindow& window = layout->window.widget();
    unattended.watch(window);
    window.show();
    controller.applicationDidFinishLaunching(nullptr);

    const int status = QApplication::exec();
    controller.applicationWillTerminate(nullptr);
    return status;
}

}  // namespace toolkit
