/*
 * Casts the control at run time to tell a button from a menu item, and connects the action to the
 * matching signal.
 */
#include "app/toolkit/qt/ControlActions.h"

#include <QAbstractButton>
#include <QAction>

namespace toolkit {

bool sendActionOnActivation(QObject& control, std::function<void()> action) {
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        // Unlike toggled, clicked is not emitted by setChecked, so code that sets a check box
        // sends no action.
        QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    } else if (auto* menuItem = qobject_cast<QAction*>(&control)) {
        QObject::connect(menuItem, &QAction::triggered, menuItem, [action] { action(); });
    } else {
        return false;
    }
    return true;
}

}  // namespace toolkit
