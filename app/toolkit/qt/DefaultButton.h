// Return in a field of the main window presses its default button, as in a dialog: a main window
// has no default button of its own.
#pragma once

#include <QWidget>

namespace toolkit {

// Each line field of `window` presses, on Return, the push button that the layout marks as the
// default one, when it is enabled. A window with no default button is left as it is.
void pressDefaultButtonOnReturn(QWidget& window);

}  // namespace toolkit
