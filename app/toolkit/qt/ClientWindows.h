// The windows beside the main window for the server's clients: File ▸ Set Up a Client… and
// Window ▸ Server Log, as the actions "setUpClient" and "showServerLog".
#pragma once

#include <QPointer>

#include <string>

#include "app/serverlog/qt/ServerLogWindow.h"
#include "app/toolkit/qt/QtWindowLayout.h"

namespace toolkit {

class ClientWindows {
  public:
    explicit ClientWindows(std::string bundleIdentifier)
        : bundleIdentifier_(std::move(bundleIdentifier)) {}

    // The actions, over the layout once it is loaded into `layout`.
    ActionTable actions(const std::unique_ptr<QtWindowLayout>& layout);

    // Opens the setup sheet for the server as saved, the address defaulting to the main window's
    // "This machine's IP".
    void setUpClient(QtWindowLayout& layout);
    // Shows the server log window, made at its first showing and kept for the next.
    void showServerLog(QtWindowLayout& layout);

  private:
    std::string bundleIdentifier_;
    QPointer<serverlog::ServerLogWindow> serverLog_;
};

}  // namespace toolkit
