// The launch benchmark's measure of what loading the window layout at run time costs: the same
// layout compiled in by uic, shown with nothing of the launch sequence, timed to its first frame.
#include <QApplication>
#include <QMainWindow>

#include "app/toolkit/qt/FirstPaint.h"
#include "ui_MainWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    Ui::MainWindow layout;
    layout.setupUi(&window);
    toolkit::afterFirstPaint(window, [] { QApplication::quit(); });
    window.show();
    return QApplication::exec();
}
