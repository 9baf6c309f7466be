// The launch benchmark's second reference: the application's window layout loaded and shown with
// nothing of the launch sequence (no settings read, no daemon query, no pictures), timed to its
// first frame as the application is: what the window itself costs.
#include <QApplication>

#include "app/toolkit/qt/FirstPaint.h"
#include "app/toolkit/qt/QtWindowLayout.h"
#include "foundation/Bundle.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const foundation::Bundle bundle(QUILLON_BUNDLE_CONTENTS);
    toolkit::ActionTable actions;
    for (const char* action : {"startupItem", "useWABAction", "saveConfig", "loadConfig",
                               "terminate", "setUpClient", "showServerLog"}) {
        actions[action] = [](toolkit::Sender) {};
    }
    const auto layout = toolkit::QtWindowLayout::load(bundle.pathForResource("MainWindow.ui"),
                                                      bundle.resourcePath(), actions);
    QMainWindow& window = layout->window.widget();
    toolkit::afterFirstPaint(window, [] { QApplication::quit(); });
    window.show();
    return QApplication::exec();
}
