// Makes a control of the window send an action: a button's click, a menu item's choice, or a click
// on a picture.
#pragma once

#include <QObject>

#include <functional>

namespace toolkit {

// Calls `action` each time the user activates `control`: a button (after a check box has taken its
// new state), a menu or shortcut action, or a label whose picture is clicked (pressed and released
// over it with the left button). False, and nothing connected, for any other kind of control.
bool sendActionOnActivation(QObject& control, std::function<void()> action);

}  // namespace toolkit
