// A run of the application with no one at the screen, chosen by environment variables: a screenshot
// of the window, or a launch timed to the window's first frame.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <memory>

namespace toolkit {

class UnattendedRun {
  public:
    // QUILLON_SCREENSHOT=PATH: once the window has been painted, a picture of it is saved to PATH
    // and the application quits (with a failure status when it cannot be saved).
    // QUILLON_FIRST_FRAME_EXIT=1: the application quits right after the window's first paint.
    // In either run every alert is answered as the Escape key answers it. With neither variable
    // set nothing changes.
    explicit UnattendedRun(QApplication& application);
    ~UnattendedRun();
    UnattendedRun(const UnattendedRun&) = delete;
    UnattendedRun& operator=(const UnattendedRun&) = delete;

    // Called once the window is shown.
    void watch(QWidget& window);

  private:
    class AlertAnswerer;

    QApplication& application_;
    QString screenshotPath_;
    bool exitAfterFirstFrame_;
    std::unique_ptr<AlertAnswerer> alertAnswerer_;
};

}  // namespace toolkit
