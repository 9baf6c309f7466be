// The application's window over a Qt main window.
#pragma once

#include <QMainWindow>

#include "app/toolkit/Window.h"

namespace toolkit {

class QtWindow final : public Window {
  public:
    explicit QtWindow(QMainWindow& window) : window_(window) {}

    QMainWindow& widget() const { return window_; }

  private:
    QMainWindow& window_;
};

}  // namespace toolkit
