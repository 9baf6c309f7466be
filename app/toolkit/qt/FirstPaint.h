// Runs a function once a window has been painted for the first time.
#pragma once

#include <QWidget>

#include <functional>

namespace toolkit {

// `then` runs from the event loop right after the first paint of `window` has been completed.
void afterFirstPaint(QWidget& window, std::function<void()> then);

}  // namespace toolkit
