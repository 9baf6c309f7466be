// Finds a control of a window as assistive technology does: by its accessible name.
#pragma once

#include <QWidget>

#include <stdexcept>
#include <string>

namespace testsupport {

// The first `Widget` inside `root` whose accessible name is `name`; throws when there is none.
template <class Widget>
Widget& accessibleControl(const QWidget& root, const char* name) {
    for (Widget* widget : root.findChildren<Widget*>()) {
        if (widget->accessibleName() == name) return *widget;
    }
    throw std::runtime_error(std::string("no control named ") + name);
}

}  // namespace testsupport
