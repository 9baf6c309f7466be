// The launch benchmark's baseline: the smallest Qt Widgets application with a window, timed to its
// first frame as the application is.
#include <QApplication>
#include <QLabel>

#include "app/toolkit/qt/FirstPaint.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel window("Baseline");
    window.setWindowTitle("Baseline");
    if (qEnvironmentVariableIsSet("QUILLON_FIRST_FRAME_EXIT")) {
        toolkit::afterFirstPaint(window, [] { QApplication::quit(); });
    }
    window.show();
    return QApplication::exec();
}
