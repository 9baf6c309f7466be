// The windows beside the main window for the server's clients: File ▸ Set Up a Client… and
// Window ▸ Server Log, as the actions "setUpClient" and "showServerLog".
#pragma once

#include <QPointer>

#include <memory>

#include "app/clients/qt/ClientSetupSheet.h"
#include "app/serverlog/qt/ServerLogWindow.h"
#include "app/toolkit/qt/QtWindowLayout.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"

namespace toolkit {

class ClientWindows {
  public:
    // The bundle names the profiles the setup sheet saves; it is read when the sheet opens. The
    // sheet's certificate names are installed through `addToCertificate`.
    ClientWindows(const foundation::Bundle& bundle, clients::CertificateNamer addToCertificate)
        : bundle_(bundle), addToCertificate_(std::move(addToCertificate)) {}

    // The actions, over the layout once it is loaded into `layout`.
    ActionTable actions(const std::unique_ptr<QtWindowLayout>& layout);

    // Opens the setup sheet for the server as saved, the address defaulting to the main window's
    // "This machine's IP".
    void setUpClient(QtWindowLayout& layout);
    // Shows the server log window, made at its first showing and kept for the next.
    void showServerLog(QtWindowLayout& layout);

  private:
    const foundation::Bundle& bundle_;
    clients::CertificateNamer addToCertificate_;
    foundation::UserDefaults defaults_;
    QPointer<serverlog::ServerLogWindow> serverLog_;
};

}  // namespace toolkit
