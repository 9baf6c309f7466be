// The application's main window while it is on screen: what the application's own dialogs are
// modal to.
#pragma once

#include <QApplication>
#include <QMainWindow>

namespace toolkit {

// Null while no main window shows.
inline QWidget* shownMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) return window;
    }
    return nullptr;
}

}  // namespace toolkit
