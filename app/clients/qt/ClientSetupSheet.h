// File ▸ Set Up a Client…: the sheet that hands the saved server to a client, for each kind of
// system, modal to the main window.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/clients/AppleProfile.h"
#include "app/clients/SavedServer.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace clients {

class ClientSetupSheet final : public QDialog {
  public:
    // `defaultAddress` is the text of the main window's "This machine's IP"; `addresses` are this
    // machine's, offered beside it.
    ClientSetupSheet(QWidget& window, SavedServer saved, const std::string& defaultAddress,
                     const std::vector<std::string>& addresses, std::string bundleIdentifier);

    // The connection as the sheet shows it now.
    ClientConnection connection() const;
    // Writes the profile to `path`; says in the sheet what became of it. False when it failed.
    bool saveProfileTo(const QString& path);

  private:
    // The connection's name, the server's address and the saved account and secret.
    QFormLayout* buildServerForm(const std::string& defaultAddress,
                                 const std::vector<std::string>& addresses, bool complete);
    QWidget* buildAppleTab();
    QWidget* buildWindowsTab();
    QWidget* buildManualTab();
    void refresh();
    void chooseProfilePath();
    ProfileIdentity profileIdentity(const ClientConnection& connection) const;

    SavedServer saved_;
    std::string bundleIdentifier_;

    QLineEdit* name_ = nullptr;
    QComboBox* address_ = nullptr;
    QCheckBox* includePassword_ = nullptr;
    QCheckBox* showSecrets_ = nullptr;
    QLabel* profileResult_ = nullptr;
    QPlainTextEdit* powerShellLine_ = nullptr;
    QFormLayout* manualFields_ = nullptr;
    QLabel* secretShown_ = nullptr;
};

}  // namespace clients
