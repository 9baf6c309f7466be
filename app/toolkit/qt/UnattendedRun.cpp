/*
 * Runs the application with no user: the constructor reads the environment and, only when a run is
 * asked for, installs an application-wide event filter that answers message boxes. watch then ties
 * the run's end, a saved picture or a plain quit, to the window's first paint.
 */
#include "app/toolkit/qt/UnattendedRun.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTextDocumentFragment>

#include <cstdlib>
#include <iostream>

#include "app/toolkit/qt/FirstPaint.h"

namespace toolkit {

// Posts an Escape key press to each message box as it appears; the box handles it once its modal
// loop runs.
class UnattendedRun::AlertAnswerer final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box != nullptr) {
            const QString title = QTextDocumentFragment::fromHtml(box->text()).toPlainText();
            std::cerr << "VPN Quillon: no one to answer the alert \"" << title.toStdString()
                      << "\": answering it with Escape\n";
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        }
        // False lets the event go on to its receiver, so the box still shows.
        return false;
    }
};

UnattendedRun::UnattendedRun(QApplication& application)
    : application_(application),
      screenshotPath_(qEnvironmentVariable("QUILLON_SCREENSHOT")),
      exitAfterFirstFrame_(qEnvironmentVariableIsSet("QUILLON_FIRST_FRAME_EXIT")) {
    // An empty QUILLON_SCREENSHOT counts as unset; QUILLON_FIRST_FRAME_EXIT counts once set, even
    // to 0.
    if (screenshotPath_.isEmpty() && !exitAfterFirstFrame_) return;
    alertAnswerer_ = std::make_unique<AlertAnswerer>();
    application_.installEventFilter(alertAnswerer_.get());
}

// Defined here, where AlertAnswerer is complete, as unique_ptr needs the whole type to delete it.
UnattendedRun::~UnattendedRun() = default;

void UnattendedRun::watch(QWidget& window) {
    // With both variables set the screenshot wins. Its callback holds a reference to the window,
    // which must still exist at the first paint.
    if (!screenshotPath_.isEmpty()) {
        afterFirstPaint(window, [this, &window] {
            if (window.grab().save(screenshotPath_)) {
                application_.quit();
                return;
            }
            std::cerr << "VPN Quillon: cannot save the screenshot to "
                      << screenshotPath_.toStdString() << '\n';
            application_.exit(EXIT_FAILURE);
        });
    } else if (exitAfterFirstFrame_) {
        afterFirstPaint(window, [this] { application_.quit(); });
    }
}

}  // namespace toolkit
