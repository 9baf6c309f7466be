#include "app/toolkit/qt/ClientWindows.h"

#include "app/clients/MachineAddresses.h"

namespace toolkit {

ActionTable ClientWindows::actions(const std::unique_ptr<QtWindowLayout>& layout) {
    return {
        {"setUpClient", [this, &layout](Sender) { setUpClient(*layout); }},
        {"showServerLog", [this, &layout](Sender) { showServerLog(*layout); }},
    };
}

void ClientWindows::setUpClient(QtWindowLayout& layout) {
    auto* sheet = new clients::ClientSetupSheet(
        layout.window.widget(), clients::readSavedServer(), layout.myComputerIP.stringValue(),
        clients::machineAddresses(),
        bundle_.objectForInfoDictionaryKey("CFBundleIdentifier").value_or("VPNQuillon"), &defaults_,
        clients::readServerAuthority(), addToCertificate_);
    sheet->open();
}

void ClientWindows::showServerLog(QtWindowLayout& layout) {
    if (serverLog_.isNull()) {
        // The status display says "Started" only while the daemon runs.
        serverLog_ = new serverlog::ServerLogWindow(
            layout.window.widget(), kDaemonLogFile,
            [&layout] { return layout.statusText.stringValue() == "Started"; });
    }
    serverLog_->show();
    serverLog_->raise();
    serverLog_->activateWindow();
}

}  // namespace toolkit
