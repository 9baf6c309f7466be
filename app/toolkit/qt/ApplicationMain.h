// The application main: the application object and its services, the window, the event loop.
#pragma once

#include <QApplication>
#include <QString>

#include <string>
#include <vector>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/MachineCheck.h"
#include "app/toolkit/qt/SingleInstance.h"

namespace toolkit {

// Builds the application with the real services (administrator runs ask through polkit, or start
// their tools directly when the process runs as root) and runs it. Returns the process's exit
// status.
int applicationMain(int argc, char** argv);

// What a launch looks for before it builds the controller.
struct LaunchSurroundings {
    // Where a running instance of the user is found.
    QString instanceFolder = SingleInstance::defaultFolder();
    // What the machine must have; a machine that lacks any of it is not driven.
    std::vector<std::string> machineParts = drivenMachineParts();
};

// Runs the application over `application` with `services`. When an instance of the user already
// runs, it is asked to bring its window to the front and this one returns EXIT_SUCCESS. Otherwise
// it loads the window layout "MainWindow.ui" from the bundle's resources; on a machine that lacks
// a part it drives it says so in one alert and returns EXIT_FAILURE having run nothing; else it
// connects the controller's outlets and actions, sends awakeFromNib, shows the window, sends
// applicationDidFinishLaunching, runs the event loop until Quit, and sends
// applicationWillTerminate. Closing the window does not quit. A layout that cannot be loaded is
// reported on standard error and gives EXIT_FAILURE. See UnattendedRun for the environment
// variables of a run with no one at the screen.
int runApplication(QApplication& application, const ControllerServices& services,
                   const LaunchSurroundings& surroundings = {});

}  // namespace toolkit
