// The controller's user actions: one answer of the administrator dialog for each, and its end
// told once.
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "foundation/SystemLog.h"

void VPN_VantorelAppDelegate::performUserAction(const UserActionPlan& plan,
                                                const std::function<void()>& body) {
    userAction_.emplace(plan);
    body();
    const UserAction::Report report = userAction_->report();
    userAction_.reset();
    for (const std::string& line : report.logLines) foundation::systemLog(line);
    if (report.alertMessage) {
        services_.alerts.runAlertPanel(plan.name, *report.alertMessage, "OK", std::nullopt,
                                       std::nullopt);
    }
}

void VPN_VantorelAppDelegate::beginPart(ActionPart part) {
    if (userAction_) userAction_->beginPart(part);
}

bool VPN_VantorelAppDelegate::userActionEnded() const {
    return userAction_ && userAction_->ended();
}
