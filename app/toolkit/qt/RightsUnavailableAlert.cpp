#include "app/toolkit/qt/RightsUnavailableAlert.h"

namespace toolkit {

void RightsUnavailableAlert::show(const std::string& why) {
    alerts_.runAlertPanel("Administrator Rights Unavailable",
                          "VPN Quillon cannot get administrator rights, so the change was not "
                          "made. " +
                              why,
                          "OK", std::nullopt, std::nullopt);
}

}  // namespace toolkit
