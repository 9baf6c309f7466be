#include "app/clients/qt/ClientSetupSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "app/clients/ManualSetup.h"
#include "app/clients/WindowsSetup.h"

namespace clients {

namespace {

constexpr const char* kMask = "••••••••";

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A label for text that must show as typed: never read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton* button(const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setAccessibleName(accessibleName);
    return pushButton;
}

QLineEdit* readOnlyField(const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setReadOnly(true);
    field->setAccessibleName(accessibleName);
    field->setCursorPosition(0);
    return field;
}

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A file name for the profile that keeps to one folder.
QString profileFileName(const std::string& name) {
    QString file = qt(name).trimmed();
    file.replace(QChar('/'), QChar('-'));
    file.replace(QChar('\0'), QChar('-'));
    if (file.isEmpty() || file.startsWith(QChar('.'))) file.prepend("VPN");
    return file + ".mobileconfig";
}

}  // namespace

ClientSetupSheet::ClientSetupSheet(QWidget& window, SavedServer saved,
                                   const std::string& defaultAddress,
                                   const std::vector<std::string>& addresses,
                                   std::string bundleIdentifier)
    : QDialog(&window), saved_(std::move(saved)), bundleIdentifier_(std::move(bundleIdentifier)) {
    setObjectName("clientSetupSheet");
    setWindowTitle("Set Up a Client");
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(18, 16, 18, 16);

    auto* heading = new QLabel("Set up a client for this server", this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    const bool complete = saved_.account && saved_.sharedSecret;
    if (!complete) {
        layout->addWidget(plainLabel(
            "No saved account or shared secret could be read on this machine: save the server's "
            "settings in the main window first (only administrators can read them).",
            this));
    }

    layout->addLayout(buildServerForm(defaultAddress, addresses, complete));

    auto* tabs = new QTabWidget(this);
    tabs->setAccessibleName("Client systems");
    tabs->addTab(buildAppleTab(), "Apple (macOS, iOS, iPadOS)");
    tabs->addTab(buildWindowsTab(), "Windows");
    tabs->addTab(buildManualTab(), "Android and others");
    tabs->setEnabled(complete);
    layout->addWidget(tabs);

    QLabel* pptp = plainLabel(
        "Set clients up with L2TP over IPSec, as here. The PPTP service this server also offers "
        "is broken cryptography: anyone who records a session can recover the password and read "
        "the traffic. Apple's systems no longer offer PPTP at all.",
        this);
    pptp->setAccessibleName("PPTP warning");
    layout->addWidget(pptp);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName("Close");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(address_, &QComboBox::currentTextChanged, this, [this] { refresh(); });
    connect(showSecrets_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(includePassword_, &QCheckBox::toggled, this, [this] { refresh(); });
    refresh();
    setMinimumWidth(620);
}

QFormLayout* ClientSetupSheet::buildServerForm(const std::string& defaultAddress,
                                               const std::vector<std::string>& addresses,
                                               bool complete) {
    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight);
    name_ = new QLineEdit("VPN Quillon", this);
    name_->setAccessibleName("Connection name");
    name_->setToolTip("The name the client shows for this connection");
    form->addRow("Connection name:", name_);

    address_ = new QComboBox(this);
    address_->setEditable(true);
    address_->setAccessibleName("Server address");
    address_->setToolTip("The address or host name clients reach this server at");
    address_->setInsertPolicy(QComboBox::NoInsert);
    if (!defaultAddress.empty()) address_->addItem(qt(defaultAddress));
    for (const std::string& address : addresses) {
        if (address != defaultAddress) address_->addItem(qt(address));
    }
    address_->setCurrentText(!defaultAddress.empty() || addresses.empty() ? qt(defaultAddress)
                                                                          : qt(addresses.front()));
    form->addRow("Server address:", address_);

    QLabel* account = plainLabel(qt(saved_.account.value_or("(none saved)")), this);
    account->setAccessibleName("Account");
    account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("Account:", account);

    secretShown_ = plainLabel(kMask, this);
    secretShown_->setAccessibleName("Shared secret");
    secretShown_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("Shared secret:", secretShown_);

    showSecrets_ = new QCheckBox("Show the shared secret and the password", this);
    showSecrets_->setAccessibleName("Show secrets");
    showSecrets_->setEnabled(complete);
    form->addRow("", showSecrets_);
    includePassword_ = new QCheckBox("Hand out the account's password too", this);
    includePassword_->setAccessibleName("Include the password");
    includePassword_->setToolTip(
        "Without it, the client asks for the password when it first connects");
    includePassword_->setEnabled(complete && saved_.password.has_value());
    form->addRow("", includePassword_);
    return form;
}

QWidget* ClientSetupSheet::buildAppleTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(plainLabel(
        "Save a configuration profile and open it on the Mac, iPhone or iPad (send it by AirDrop "
        "or mail). Install it in System Settings ▸ Privacy & Security ▸ Profiles on macOS, or in "
        "Settings ▸ General ▸ VPN & Device Management on iOS and iPadOS.",
        tab));
    QPushButton* saveProfile = button("Save Profile…", "Save profile", tab);
    connect(saveProfile, &QPushButton::clicked, this, [this] { chooseProfilePath(); });
    auto* row = new QHBoxLayout();
    row->addWidget(saveProfile);
    row->addStretch();
    layout->addLayout(row);
    profileResult_ = plainLabel("", tab);
    profileResult_->setAccessibleName("Profile result");
    layout->addWidget(profileResult_);
    layout->addWidget(
        noteLabel("The profile holds the shared secret: keep it private, and delete it once "
                  "installed.",
                  tab));
    layout->addStretch();
    return tab;
}

QWidget* ClientSetupSheet::buildWindowsTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(
        plainLabel("Run this line in PowerShell on the Windows machine. Windows asks for the "
                   "account and its password at the first connection, and remembers them.",
                   tab));
    powerShellLine_ = new QPlainTextEdit(tab);
    powerShellLine_->setReadOnly(true);
    powerShellLine_->setAccessibleName("PowerShell line");
    powerShellLine_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Broken at a word's hyphen, the line would read as if the hyphen ended a line of its own.
    powerShellLine_->setWordWrapMode(QTextOption::WrapAnywhere);
    powerShellLine_->setFixedHeight(powerShellLine_->fontMetrics().lineSpacing() * 4 + 12);
    layout->addWidget(powerShellLine_);
    QPushButton* copyLine = button("Copy Line", "Copy PowerShell line", tab);
    connect(copyLine, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(qt(addVpnConnectionLine(connection()))); });
    auto* row = new QHBoxLayout();
    row->addWidget(copyLine);
    row->addStretch();
    layout->addLayout(row);

    layout->addWidget(
        plainLabel("When this server is behind NAT (a home router), Windows needs "
                   "this registry value once; run it as administrator and restart:",
                   tab));
    auto* natRow = new QHBoxLayout();
    QLineEdit* nat = readOnlyField(qt(std::string(kNatRegistryLine)), "NAT registry line", tab);
    nat->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    natRow->addWidget(nat);
    QPushButton* copyNat = button("Copy", "Copy NAT registry line", tab);
    connect(copyNat, &QPushButton::clicked, this,
            [] { QApplication::clipboard()->setText(qt(std::string(kNatRegistryLine))); });
    natRow->addWidget(copyNat);
    layout->addLayout(natRow);
    layout->addStretch();
    return tab;
}

QWidget* ClientSetupSheet::buildManualTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(plainLabel(
        "Add a VPN in the system's network settings and fill in these fields, in this order.",
        tab));
    manualFields_ = new QFormLayout();
    manualFields_->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(manualFields_);
    layout->addWidget(
        noteLabel("Android 12 and later no longer let you add an L2TP/IPSec VPN; "
                  "older versions and most other systems do.",
                  tab));
    layout->addStretch();
    return tab;
}

ClientConnection ClientSetupSheet::connection() const {
    ClientConnection connection{
        .name = name_->text().toStdString(),
        .serverAddress = address_->currentText().toStdString(),
        .account = saved_.account.value_or(""),
        .password = std::nullopt,
        .sharedSecret = saved_.sharedSecret.value_or(""),
    };
    if (includePassword_->isChecked()) connection.password = saved_.password;
    return connection;
}

void ClientSetupSheet::refresh() {
    const bool shown = showSecrets_->isChecked();
    const ClientConnection real = connection();
    ClientConnection masked = real;
    if (!shown) masked.sharedSecret = kMask;
    secretShown_->setText(!saved_.sharedSecret ? QString("(none saved)")
                          : shown              ? qt(real.sharedSecret)
                                               : QString(kMask));

    powerShellLine_->setPlainText(qt(addVpnConnectionLine(masked)));

    while (manualFields_->rowCount() > 0) manualFields_->removeRow(0);
    for (const ManualField& field : manualSetupFields(real)) {
        // A fixed mask tells nothing of a secret's length.
        const QString text = field.secret && !shown ? QString(kMask) : qt(field.value);
        QLineEdit* value = readOnlyField(text, qt(field.label), this);
        manualFields_->addRow(qt(field.label) + ":", value);
    }
}

ProfileIdentity ClientSetupSheet::profileIdentity(const ClientConnection& connection) const {
    // The same server and account give the same identifier, so that a client replaces the
    // profile it has instead of adding a second one.
    const QByteArray key =
        QByteArray::fromStdString(connection.serverAddress + '\n' + connection.account);
    const QByteArray digest =
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return {bundleIdentifier_ + ".client." + digest.toStdString(), uuidText().toStdString(),
            uuidText().toStdString()};
}

void ClientSetupSheet::chooseProfilePath() {
    const QString suggested = QDir::home().filePath(profileFileName(connection().name));
    const QString path = QFileDialog::getSaveFileName(this, "Save Profile", suggested,
                                                      "Configuration profiles (*.mobileconfig)");
    if (!path.isEmpty()) saveProfileTo(path);
}

bool ClientSetupSheet::saveProfileTo(const QString& path) {
    const ClientConnection current = connection();
    const std::string problem = appleProfileProblem(current);
    errno = 0;
    const bool saved =
        problem.empty() && writeAppleProfile(current, profileIdentity(current), path.toStdString());
    if (saved) {
        profileResult_->setText("Saved as “" + path + "”, readable by you alone.");
    } else {
        const int error = errno;
        const QString reason = !problem.empty() ? qt(problem)
                               : error != 0     ? QString::fromLocal8Bit(std::strerror(error))
                                                : QString("the file could not be written");
        profileResult_->setText("Could not save the profile as “" + path + "”: " + reason);
    }
    return saved;
}

}  // namespace clients
