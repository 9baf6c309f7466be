// The application main: the application object and its services, the window, the event loop.
#pragma once

#include <QApplication>

#include "app/controller/VPN_VantorelAppDelegate.h"

namespace toolkit {

// Builds the application with the real services (administrator runs ask through polkit, or start
// their tools directly when the process runs as root) and runs it. Returns the process's exit
// status.
int applicationMain(int argc, char** argv);

// Runs the application over `application` with `services`: loads the window layout
// "MainWindow.ui" from the bundle's resources, connects the controller's outlets and actions,
// sends awakeFromNib, shows the window, sends applicationDidFinishLaunching, runs the event loop
// until Quit, and sends applicationWillTerminate. Closing the window does not quit. A layout that
// cannot be loaded is reported on standard error and gives EXIT_FAILURE. See UnattendedRun for the
// environment variables of a run with no one at the screen.
int runApplication(QApplication& application, const ControllerServices& services);

}  // namespace toolkit
