#include "app/toolkit/qt/RightsUnavailableAlert.h"

#include <QCoreApplication>
#include <QEvent>

namespace toolkit {

RightsUnavailableAlert::RightsUnavailableAlert(AlertPanel& alerts) : alerts_(alerts) {
    QCoreApplication::instance()->installEventFilter(this);
}

void RightsUnavailableAlert::show(const std::string& why) {
    if (shownForThisAction_) return;
    alerts_.runAlertPanel("Administrator Rights Unavailable",
                          "VPN Quillon cannot get administrator rights, so the change was not "
                          "made. " +
                              why,
                          "OK", std::nullopt, std::nullopt);
    // Set once the alert is gone, so that the clicks that dismiss it do not count as the next
    // action.
    shownForThisAction_ = true;
}

bool RightsUnavailableAlert::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        shownForThisAction_ = false;
    }
    return false;
}

}  // namespace toolkit
