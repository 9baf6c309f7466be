// File ▸ Set Up a Client…: the sheet that hands the saved server to a client, for each kind of
// system, modal to the main window.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/clients/AppleProfile.h"
#include "app/clients/ManualSetup.h"
#include "app/clients/SavedServer.h"
#include "app/clients/ServerAuthority.h"
#include "foundation/UserDefaults.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace clients {

// Installs `extraNames` as the administrator's own names of the server, with administrator rights,
// and answers the authority as it is afterwards; nullopt when that was not done.
using CertificateNamer =
    std::function<std::optional<ServerAuthority>(const std::vector<std::string>& extraNames)>;

class ClientSetupSheet final : public QDialog {
  public:
    // `defaultAddress` is the text of the main window's "This machine's IP"; `addresses` are this
    // machine's, offered beside it. The public address or name last handed out is kept in
    // `defaults` (when given) and comes first next time. `authority` is what IKEv2 clients with
    // the account check the server by; with `addToCertificate`, the sheet offers to make its
    // certificate name an address it does not.
    ClientSetupSheet(QWidget& window, SavedServer saved, const std::string& defaultAddress,
                     const std::vector<std::string>& addresses, std::string bundleIdentifier,
                     foundation::UserDefaults* defaults = nullptr, ServerAuthority authority = {},
                     CertificateNamer addToCertificate = {});

    // The connection as the sheet shows it now.
    ClientConnection connection() const;
    // Writes the profile of the chosen type to `path`; says in the sheet what became of it. False
    // when it failed.
    bool saveProfileTo(const QString& path);
    // Write the authority's certificate (PEM) and the strongSwan app's profile, alike.
    bool saveCertificateTo(const QString& path);
    bool saveStrongSwanProfileTo(const QString& path);

    // The user default that keeps the address handed out.
    static constexpr const char* kAddressKey = "clientServerAddress";

  private:
    // The connection's name, the server's address and the saved account and secret.
    QFormLayout* buildServerForm(const std::string& defaultAddress,
                                 const std::vector<std::string>& addresses, bool complete);
    QWidget* buildAppleTab();
    QWidget* buildWindowsTab();
    QWidget* buildManualTab();
    void refresh();
    // Has the server's certificate name the address shown, and says what became of it.
    void addAddressToCertificate();
    // Why nothing can be handed out now, or the empty string.
    QString handOutProblem() const;
    // Puts `text` on the clipboard, or says why not; `what` names it in the sheet's answer.
    void copy(const QString& what, const std::string& text);
    void rememberAddress();
    void chooseProfilePath();
    void chooseFileFor(const QString& title, const QString& fileName, const QString& filter,
                       bool (ClientSetupSheet::*save)(const QString&));
    // Writes `bytes` to `path` and says in the Android tab what became of it.
    bool saveAndroidFile(const QString& what, const QString& path, const std::string& bytes);
    ProfileIdentity profileIdentity(const ClientConnection& connection) const;
    AppleVpnType appleType() const;
    ManualSetupType androidType() const;

    SavedServer saved_;
    ServerAuthority authority_;
    std::string bundleIdentifier_;
    foundation::UserDefaults* defaults_;
    CertificateNamer addToCertificate_;

    QLineEdit* name_ = nullptr;
    QComboBox* address_ = nullptr;
    QLabel* addressAdvice_ = nullptr;
    QLabel* certificateAdvice_ = nullptr;
    QPushButton* addToCertificateButton_ = nullptr;
    QLabel* certificateResult_ = nullptr;
    QComboBox* appleType_ = nullptr;
    QComboBox* androidType_ = nullptr;
    QPlainTextEdit* ikev2Line_ = nullptr;
    QPushButton* copyIkev2Line_ = nullptr;
    QPushButton* saveCertificate_ = nullptr;
    QPushButton* saveStrongSwan_ = nullptr;
    QLabel* androidResult_ = nullptr;
    QLabel* copyResult_ = nullptr;
    QCheckBox* includePassword_ = nullptr;
    QCheckBox* showSecrets_ = nullptr;
    QLabel* profileResult_ = nullptr;
    QLabel* appleCode_ = nullptr;
    QLabel* androidCode_ = nullptr;
    QPlainTextEdit* powerShellLine_ = nullptr;
    QFormLayout* manualFields_ = nullptr;
    QLineEdit* secretShown_ = nullptr;
};

}  // namespace clients
