#include "app/toolkit/qt/QtWorkspace.h"

#include <QDesktopServices>
#include <QUrl>

namespace toolkit {

bool QtWorkspace::openURL(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    return address.isValid() && QDesktopServices::openUrl(address);
}

}  // namespace toolkit
