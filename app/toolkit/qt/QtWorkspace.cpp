/*
 * Opens web addresses in the user's browser and falls back to an alert that shows the address.
 */
#include "app/toolkit/qt/QtWorkspace.h"

#include <QDesktopServices>
#include <QUrl>

namespace toolkit {

bool QtWorkspace::openURL(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    // Strict parsing rejects a malformed address instead of repairing it, and the caller gets
    // false with no alert.
    if (!address.isValid()) return false;
    if (QDesktopServices::openUrl(address)) return true;
    alerts_.runAlertPanel("No web browser found",
                          "VPN Quillon found no web browser to open this page:\n\n" + url +
                              "\n\nYou can select the address, copy it and open it in a browser.",
                          "OK", std::nullopt, std::nullopt);
    return false;
}

}  // namespace toolkit
