// The launch benchmark's baselines: the smallest Qt Widgets application with a window, timed to its
// first frame as the application is. With "--daemon-query" it first runs the daemon query as the
// application's status display does, which every launch needs before its window shows.
#include <QApplication>
#include <QLabel>

#include <cstring>

#include "app/controller/DaemonQuery.h"
#include "app/toolkit/qt/FirstPaint.h"
#include "exec/ShellRunners.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool daemonQuery = argc > 1 && std::strcmp(argv[1], "--daemon-query") == 0;
    QLabel window("Baseline");
    if (daemonQuery) {
        window.setText(exec::runShellLineAsUser(kDaemonQuery) == "" ? "Stopped" : "Started");
    }
    window.setWindowTitle("Baseline");
    if (qEnvironmentVariableIsSet("QUILLON_FIRST_FRAME_EXIT")) {
        toolkit::afterFirstPaint(window, [] { QApplication::quit(); });
    }
    window.show();
    return QApplication::exec();
}
