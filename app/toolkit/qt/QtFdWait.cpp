#include "app/toolkit/qt/QtFdWait.h"

#include <QEventLoop>
#include <QSocketNotifier>

namespace toolkit {

void waitUntilReadableServingQt(int fd) {
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    // The action that waits has not ended: the window must not start another one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace toolkit
