#include "app/toolkit/qt/ApplicationMain.h"

#include <QFileInfo>
#include <QIcon>

#include <cstdlib>
#include <iostream>

#include "app/toolkit/qt/ApplicationAuthorization.h"
#include "app/toolkit/qt/ClientWindows.h"
#include "app/toolkit/qt/OneActionAtATime.h"
#include "app/toolkit/qt/PlatformNoise.h"
#include "app/toolkit/qt/QtAlertPanel.h"
#include "app/toolkit/qt/QtWindowLayout.h"
#include "app/toolkit/qt/QtWorkspace.h"
#include "app/toolkit/qt/UnattendedRun.h"

namespace toolkit {

namespace {

constexpr const char* kLayoutFile = "MainWindow.ui";

// The actions that the layout's controls name, and the methods they call.
ActionTable controllerActions(VPN_VantorelAppDelegate& controller, QApplication& application) {
    // The entries hold references, so the controller and the application must outlive every
    // control that can trigger them.
    return {
        {"startupItem", [&controller](Sender sender) { controller.startupItem(sender); }},
        {"useWABAction", [&controller](Sender sender) { controller.useWABAction(sender); }},
        {"saveConfig", [&controller](Sender sender) { controller.saveConfig(sender); }},
        {"loadConfig", [&controller](Sender sender) { controller.loadConfig(sender); }},
        {"terminate", [&application](Sender) { application.quit(); }},
    };
}

// The icon drawn for the bundle; its "@2x" file serves high-density screens.
QIcon applicationIcon(const foundation::Bundle& bundle) {
    const QString path = QString::fromStdString(bundle.resourcePath() + "/VPN Quillon.png");
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

// A later launch's handover: the alert that holds the launch, or else the window, comes to the
// front, even from hidden.
void bringToFront(QWidget& window) {
    // A modal dialog blocks input to the main window, so raising the window instead would bring up
    // something the user cannot use.
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr) {
        front = &window;
        window.showNormal();
    }
    front->raise();
    front->activateWindow();
}

// The sheet's "Add to the Server Certificate" as one more of the window's actions: never inside
// another one. The authority is read again once its names were installed.
clients::CertificateNamer certificateNamer(VPN_VantorelAppDelegate& controller,
                                           const std::shared_ptr<ActionGate>& gate) {
    return [&controller, gate](const std::vector<std::string>& extraNames) {
        bool done = false;
        gate->run([&] { done = controller.setExtraServerNames(extraNames); });
        return done ? std::optional(clients::readServerAuthority()) : std::nullopt;
    };
}

}  // namespace

int applicationMain(int argc, char** argv) {
    silencePlatformNoise();
    QApplication application(argc, argv);
    QtAlertPanel alerts;
    const foundation::Bundle bundle = foundation::Bundle::mainBundle();
    // Locals are destroyed in reverse order, so the alerts and the bundle outlive the
    // authorization, which is given references to both.
    ApplicationAuthorization authorization(alerts, bundle);
    QtWorkspace workspace(alerts);
    foundation::UserDefaults defaults;
    return runApplication(application,
                          {authorization.services(), alerts, workspace, defaults, bundle});
}

int runApplication(QApplication& application, const ControllerServices& services,
                   const LaunchSurroundings& surroundings) {
    QApplication::setApplicationDisplayName("VPN Quillon");
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon(services.bundle));
    SingleInstance instance(surroundings.instanceFolder);
    if (!instance.claim()) return EXIT_SUCCESS;
    UnattendedRun unattended(application);

    VPN_VantorelAppDelegate controller(services);
    std::unique_ptr<QtWindowLayout> layout;
    const auto gate = std::make_shared<ActionGate>();
    ClientWindows clientWindows(services.bundle, certificateNamer(controller, gate));
    ActionTable actions = controllerActions(controller, application);
    actions.merge(clientWindows.actions(layout));
    try {
        layout =
            QtWindowLayout::load(services.bundle.pathForResource(kLayoutFile),
                                 services.bundle.resourcePath(), oneActionAtATime(actions, gate));
    } catch (const LayoutError& error) {
        std::cerr << "VPN Quillon: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
    QMainWindow& window = layout->window.widget();
    instance.onHandover([&window] { bringToFront(window); });

    if (const auto missing = missingMachineParts(surroundings.machineParts); !missing.empty()) {
        services.alerts.runAlertPanel(kOutsideTheMachineTitle, outsideTheMachineMessage(missing),
                                      "Quit", std::nullopt, std::nullopt);
        return EXIT_FAILURE;
    }
    layout->connect(controller);
    controller.awakeFromNib();

    unattended.watch(window);
    window.show();
    controller.applicationDidFinishLaunching(nullptr);

    const int status = QApplication::exec();
    controller.applicationWillTerminate(nullptr);
    return status;
}

}  // namespace toolkit
