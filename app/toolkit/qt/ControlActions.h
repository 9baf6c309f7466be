// Makes a control of the window send an action: a button's click or a menu item's choice.
#pragma once

#include <QObject>

#include <functional>

namespace toolkit {

// Calls `action` each time the user activates `control`: a button, by mouse or keyboard (after a
// check box has taken its new state), or a menu or shortcut action. False, and nothing
// connected, for any other kind of control.
bool sendActionOnActivation(QObject& control, std::function<void()> action);

}  // namespace toolkit
