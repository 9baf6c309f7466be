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
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "app/clients/ManualSetup.h"
#include "app/clients/PhoneSetup.h"
#include "app/clients/QrCode.h"
#include "app/clients/ServerAddress.h"
#include "app/clients/StrongSwanProfile.h"
#include "app/clients/WindowsSetup.h"
#include "app/clients/qt/QrCodeImage.h"
#include "foundation/FileContents.h"
#include "foundation/ServerNames.h"

namespace clients {

namespace {

constexpr const char* kMask = "••••••••";
// Large enough for a phone's camera at arm's length from the screen.
constexpr int kModulePixels = 3;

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

// A read-only box for a command line, `lines` lines high. A line that may break after a hyphen,
// inside a parameter's name, is not wrapped: it stays whole, and scrolls.
QPlainTextEdit* commandBox(const QString& accessibleName, int lines,
                           QPlainTextEdit::LineWrapMode wrap, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setAccessibleName(accessibleName);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setLineWrapMode(wrap);
    box->setWordWrapMode(QTextOption::WordWrap);
    const int scrollBar =
        wrap == QPlainTextEdit::NoWrap ? box->horizontalScrollBar()->sizeHint().height() : 0;
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + scrollBar + 12);
    return box;
}

// The statements of a line, each on a line of its own: PowerShell runs them the same way.
QString statementPerLine(const std::string& line) { return qt(line).replace("; ", ";\n"); }

// The sheet's content, at its natural size until the sheet is made smaller than it, and then
// scrolled rather than squeezed: no field shrinks and no text is cut.
class FittingScrollArea final : public QScrollArea {
  public:
    explicit FittingScrollArea(QWidget* content) {
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }

    QSize sizeHint() const override {
        return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
};

QLabel* qrCodeLabel(const QString& accessibleName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName(accessibleName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Shows `text` as a QR code, or, when it is nothing to hand out, why not.
void showQrCode(QLabel& label, const std::string& text, const QString& problem) {
    const std::optional<QrCode> code =
        problem.isEmpty() ? encodeQrCode(text) : std::optional<QrCode>();
    if (!code) {
        label.setPixmap({});
        label.setText(problem.isEmpty() ? QString("Too long for a QR code.")
                                        : "No QR code: " + problem);
        return;
    }
    label.setPixmap(QPixmap::fromImage(qrCodeImage(*code, kModulePixels)));
}

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A file name from the connection's name that keeps to one folder.
QString clientFileName(const std::string& name, const char* extension) {
    QString file = qt(name).trimmed();
    file.replace(QChar('/'), QChar('-'));
    file.replace(QChar('\0'), QChar('-'));
    if (file.isEmpty() || file.startsWith(QChar('.'))) file.prepend("VPN");
    return file + extension;
}

// The same server and account give the same key, so that a client replaces what it has
// installed instead of adding a second connection.
QByteArray clientKey(const ClientConnection& connection) {
    return QByteArray::fromStdString(connection.serverAddress + '\n' + connection.account);
}

// What went wrong in a write that failed, from errno.
QString failureReason(int error) {
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                      : QString("the file could not be written");
}

}  // namespace

ClientSetupSheet::ClientSetupSheet(QWidget& window, SavedServer saved,
                                   const std::string& defaultAddress,
                                   const std::vector<std::string>& addresses,
                                   std::string bundleIdentifier, foundation::UserDefaults* defaults,
                                   ServerAuthority authority, CertificateNamer addToCertificate)
    : QDialog(&window),
      saved_(std::move(saved)),
      authority_(std::move(authority)),
      bundleIdentifier_(std::move(bundleIdentifier)),
      defaults_(defaults),
      addToCertificate_(std::move(addToCertificate)) {
    setObjectName("clientSetupSheet");
    setWindowTitle("Set Up a Client");
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(12);
    layout->setContentsMargins(18, 16, 18, 0);
    outer->addWidget(new FittingScrollArea(content));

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

    QLabel* l2tpLimit = plainLabel(
        "L2TP over IPSec serves one client per home network (behind one NAT) at a time: a second "
        "one there is refused. Use IKEv2 for more.",
        this);
    l2tpLimit->setAccessibleName("L2TP limit");
    layout->addWidget(l2tpLimit);

    QLabel* pptp = plainLabel(
        "Set clients up with IKEv2 or L2TP over IPSec, as here. The PPTP service this server also "
        "offers "
        "is broken cryptography: anyone who records a session can recover the password and read "
        "the traffic. Apple's systems no longer offer PPTP at all.",
        this);
    pptp->setAccessibleName("PPTP warning");
    layout->addWidget(pptp);
    copyResult_ = plainLabel("", this);
    copyResult_->setAccessibleName("Copy result");
    layout->addWidget(copyResult_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName("Close");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->setContentsMargins(18, 0, 18, 0);
    outer->addWidget(buttons);

    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(address_, &QComboBox::currentTextChanged, this, [this] {
        certificateResult_->clear();
        refresh();
    });
    connect(showSecrets_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(includePassword_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(appleType_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(androidType_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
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
    const std::string remembered =
        defaults_ != nullptr ? defaults_->stringForKey(kAddressKey).value_or("") : "";
    std::vector<std::string> offered;
    for (const std::string& address : {remembered, defaultAddress}) {
        if (!address.empty()) offered.push_back(address);
    }
    offered.insert(offered.end(), addresses.begin(), addresses.end());
    for (const std::string& address : offered) {
        if (address_->findText(qt(address), Qt::MatchExactly) < 0) address_->addItem(qt(address));
    }
    address_->setCurrentText(offered.empty() ? QString() : qt(offered.front()));
    form->addRow("Server address:", address_);
    addressAdvice_ = plainLabel("", this);
    addressAdvice_->setAccessibleName("Address advice");
    // Across both columns: a wrapped label in the field column gets the height of a narrower one.
    form->addRow(addressAdvice_);
    certificateAdvice_ = plainLabel("", this);
    certificateAdvice_->setAccessibleName("Certificate advice");
    addToCertificateButton_ =
        button("Add to the Server Certificate…", "Add the address to the server certificate", this);
    addToCertificateButton_->setToolTip(
        "Asks for an administrator's name and password. A running server restarts to issue its "
        "certificate: connected clients connect again.");
    connect(addToCertificateButton_, &QPushButton::clicked, this,
            [this] { addAddressToCertificate(); });
    auto* certificateRow = new QHBoxLayout();
    certificateRow->addWidget(certificateAdvice_, 1);
    certificateRow->addWidget(addToCertificateButton_, 0, Qt::AlignTop);
    form->addRow(certificateRow);
    certificateResult_ = plainLabel("", this);
    certificateResult_->setAccessibleName("Certificate result");
    form->addRow(certificateResult_);

    QLabel* account = plainLabel(qt(saved_.account.value_or("(none saved)")), this);
    account->setAccessibleName("Account");
    account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("Account:", account);

    // A field, not a label: a long secret scrolls in it instead of wrapping over the form.
    secretShown_ = readOnlyField(kMask, "Shared secret", this);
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
        "Settings ▸ General ▸ VPN & Device Management on iOS and iPadOS. IKEv2 with the account "
        "installs the server's certificate authority too; L2TP is for systems older than macOS "
        "10.11 and iOS 9.",
        tab));
    // In the order of AppleVpnType.
    appleType_ = new QComboBox(tab);
    appleType_->setAccessibleName("Apple profile type");
    appleType_->addItems({"IKEv2 with the account (recommended)", "IKEv2 with the shared secret",
                          "L2TP over IPSec"});
    appleType_->setCurrentIndex(authority_.certificateBase64 ? 0 : 1);
    QPushButton* saveProfile = button("Save Profile…", "Save profile", tab);
    connect(saveProfile, &QPushButton::clicked, this, [this] {
        if (const QString problem = handOutProblem(); !problem.isEmpty()) {
            profileResult_->setText("Could not save the profile: " + problem);
            return;
        }
        chooseProfilePath();
    });
    auto* row = new QHBoxLayout();
    row->addWidget(appleType_);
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
    auto* scanRow = new QHBoxLayout();
    scanRow->addWidget(
        noteLabel("No QR code can carry the profile: it holds the shared secret, and iOS "
                  "installs a profile only from a file. This one holds no secret: scan it to "
                  "type the connection into Settings ▸ VPN ▸ Add VPN Configuration, then type "
                  "the shared secret or the password by hand.",
                  tab),
        1);
    appleCode_ = qrCodeLabel("Apple QR code", tab);
    scanRow->addWidget(appleCode_);
    layout->addLayout(scanRow);
    layout->addStretch();
    return tab;
}

QWidget* ClientSetupSheet::buildWindowsTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(plainLabel(
        "IKEv2 (recommended): run this line in a PowerShell opened as administrator on the "
        "Windows machine. It carries the server's certificate authority inside and installs it as "
        "a trusted root, replaces a connection of the same name and sets proposals this server "
        "accepts. Windows asks for the account and its password at the first connection, and "
        "remembers them.",
        tab));
    ikev2Line_ = commandBox("IKEv2 PowerShell line", 6, QPlainTextEdit::NoWrap, tab);
    layout->addWidget(ikev2Line_);
    copyIkev2Line_ = button("Copy IKEv2 Line", "Copy IKEv2 PowerShell line", tab);
    connect(copyIkev2Line_, &QPushButton::clicked, this, [this] {
        copy("the IKEv2 PowerShell line",
             replaceIkev2ConnectionLine(connection(), authority_.certificateBase64.value_or("")));
    });
    auto* ikev2Row = new QHBoxLayout();
    ikev2Row->addWidget(copyIkev2Line_);
    ikev2Row->addStretch();
    layout->addLayout(ikev2Row);

    layout->addWidget(plainLabel(
        "L2TP over IPSec: copy this line and run it in PowerShell; it replaces a connection of "
        "the same name. While the secrets are hidden, the line on screen leaves the shared "
        "secret out and does not run: use Copy Line.",
        tab));
    powerShellLine_ = commandBox("PowerShell line", 2, QPlainTextEdit::NoWrap, tab);
    layout->addWidget(powerShellLine_);
    QPushButton* copyLine = button("Copy Line", "Copy PowerShell line", tab);
    connect(copyLine, &QPushButton::clicked, this,
            [this] { copy("the PowerShell line", replaceVpnConnectionLine(connection())); });
    auto* row = new QHBoxLayout();
    row->addWidget(copyLine);
    row->addStretch();
    layout->addLayout(row);

    layout->addWidget(
        plainLabel("When this server is behind NAT (a home router), Windows needs "
                   "this registry value once; run it as administrator and restart:",
                   tab));
    auto* natRow = new QHBoxLayout();
    // Its words hold no hyphen: wrapped between them, the whole line shows.
    QPlainTextEdit* nat = commandBox("NAT registry line", 3, QPlainTextEdit::WidgetWidth, tab);
    nat->setPlainText(qt(std::string(kNatRegistryLine)));
    natRow->addWidget(nat);
    QPushButton* copyNat = button("Copy", "Copy NAT registry line", tab);
    connect(copyNat, &QPushButton::clicked, this,
            [] { QApplication::clipboard()->setText(qt(std::string(kNatRegistryLine))); });
    natRow->addWidget(copyNat, 0, Qt::AlignTop);
    layout->addLayout(natRow);
    layout->addStretch();
    return tab;
}

QWidget* ClientSetupSheet::buildManualTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(plainLabel(
        "Add a VPN in the system's network settings and fill in these fields, in this order. "
        "For IKEv2/IPSec MSCHAPv2, first install the server's certificate authority on the phone "
        "from the file Save Certificate… writes (Settings ▸ Security ▸ Encryption & credentials "
        "▸ Install a certificate ▸ CA certificate).",
        tab));
    // In the order of ManualSetupType.
    androidType_ = new QComboBox(tab);
    androidType_->setAccessibleName("Android VPN type");
    androidType_->addItems({"IKEv2/IPSec MSCHAPv2 (recommended)", "IKEv2/IPSec PSK",
                            "L2TP/IPSec PSK (Android 11 and older)"});
    androidType_->setCurrentIndex(authority_.certificateBase64 ? 0 : 1);
    auto* typeRow = new QHBoxLayout();
    typeRow->addWidget(androidType_);
    typeRow->addStretch();
    layout->addLayout(typeRow);
    manualFields_ = new QFormLayout();
    manualFields_->setLabelAlignment(Qt::AlignRight);
    auto* fieldsRow = new QHBoxLayout();
    fieldsRow->addLayout(manualFields_, 1);
    androidCode_ = qrCodeLabel("Android QR code", tab);
    fieldsRow->addWidget(androidCode_, 0, Qt::AlignTop);
    layout->addLayout(fieldsRow);
    layout->addWidget(
        noteLabel("Scan the code with the phone's camera to copy the fields from it; the "
                  "secrets are in it only while they are shown. Android 12 and later no longer "
                  "let you add an L2TP/IPSec VPN; older versions and most other systems do.",
                  tab));
    layout->addWidget(plainLabel(
        "The strongSwan app (any Android version) imports a profile file with the certificate "
        "inside; it asks for the password at the first connection.",
        tab));
    saveCertificate_ = button("Save Certificate…", "Save certificate", tab);
    connect(saveCertificate_, &QPushButton::clicked, this, [this] {
        chooseFileFor("Save Certificate", "VPN Quillon authority.crt", "Certificates (*.crt)",
                      &ClientSetupSheet::saveCertificateTo);
    });
    saveStrongSwan_ = button("Save strongSwan Profile…", "Save strongSwan profile", tab);
    connect(saveStrongSwan_, &QPushButton::clicked, this, [this] {
        chooseFileFor("Save strongSwan Profile", clientFileName(connection().name, ".sswan"),
                      "strongSwan profiles (*.sswan)", &ClientSetupSheet::saveStrongSwanProfileTo);
    });
    auto* saveRow = new QHBoxLayout();
    saveRow->addWidget(saveCertificate_);
    saveRow->addWidget(saveStrongSwan_);
    saveRow->addStretch();
    layout->addLayout(saveRow);
    androidResult_ = plainLabel("", tab);
    androidResult_->setAccessibleName("Android result");
    layout->addWidget(androidResult_);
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
    secretShown_->setText(!saved_.sharedSecret ? QString("(none saved)")
                          : shown              ? qt(real.sharedSecret)
                                               : QString(kMask));

    powerShellLine_->setPlainText(statementPerLine(
        shown ? replaceVpnConnectionLine(real) : replaceVpnConnectionLineHidingTheSecret(real)));
    addressAdvice_->setText(qt(addressAdvice(addressKind(real.serverAddress))));
    certificateAdvice_->setText(qt(certificateAdvice(authority_, real.serverAddress)));
    addToCertificateButton_->setVisible(addToCertificate_ &&
                                        canAddToCertificate(authority_, real.serverAddress));
    certificateResult_->setVisible(!certificateResult_->text().isEmpty());
    const bool trusted = authority_.certificateBase64.has_value();
    ikev2Line_->setPlainText(
        trusted ? statementPerLine(replaceIkev2ConnectionLine(real, *authority_.certificateBase64))
                : QString(kNoAuthorityYet));
    copyIkev2Line_->setEnabled(trusted);
    saveCertificate_->setEnabled(trusted);
    saveStrongSwan_->setEnabled(trusted);
    if (!trusted) androidResult_->setText(kNoAuthorityYet);

    const std::vector<ManualField> fields = manualSetupFields(real, androidType());
    const QString problem = handOutProblem();
    showQrCode(*androidCode_, androidScanText(fields, shown), problem);
    showQrCode(*appleCode_, appleScanText(real, appleType()), problem);

    while (manualFields_->rowCount() > 0) manualFields_->removeRow(0);
    for (const ManualField& field : fields) {
        // A fixed mask tells nothing of a secret's length.
        const QString text = field.secret && !shown ? QString(kMask) : qt(field.value);
        QLineEdit* value = readOnlyField(text, qt(field.label), this);
        value->setPlaceholderText(qt(field.note));
        auto* row = new QHBoxLayout();
        row->addWidget(value, 1);
        QPushButton* copyField = button("Copy", "Copy " + qt(field.label), this);
        copyField->setEnabled(!field.value.empty());
        connect(copyField, &QPushButton::clicked, this,
                [this, field] { copy(qt(field.label), field.value); });
        row->addWidget(copyField);
        manualFields_->addRow(qt(field.label) + ":", row);
    }
}

void ClientSetupSheet::addAddressToCertificate() {
    const std::string address = address_->currentText().toStdString();
    if (!addToCertificate_ || !canAddToCertificate(authority_, address)) return;
    const std::optional<ServerAuthority> after =
        addToCertificate_(foundation::withServerName(authority_.extraNames, address));
    const QString quoted = "“" + qt(address) + "”";
    if (!after) {
        certificateResult_->setText(
            "The server's certificate was not changed: the administrator dialog was cancelled or "
            "its name and password were not accepted.");
    } else {
        authority_ = *after;
        const bool named = certificateNamesInclude(authority_.names, address);
        certificateResult_->setText(
            named ? "Done: the server was restarted with a certificate that names " + quoted + "."
                  : "Done: the server issues its certificate with " + quoted +
                        " when it next starts.");
        rememberAddress();
    }
    refresh();
}

QString ClientSetupSheet::handOutProblem() const {
    if (addressKind(address_->currentText().toStdString()) == AddressKind::Empty) {
        return "type the server's address first: clients reach the server at it.";
    }
    return {};
}

void ClientSetupSheet::copy(const QString& what, const std::string& text) {
    if (const QString problem = handOutProblem(); !problem.isEmpty()) {
        copyResult_->setText("Nothing was copied: " + problem);
        return;
    }
    QApplication::clipboard()->setText(qt(text));
    copyResult_->setText("Copied " + what + ".");
    rememberAddress();
}

// An address anyone can reach is worth offering next time; a private one the machine offers by
// itself.
void ClientSetupSheet::rememberAddress() {
    const std::string address = address_->currentText().toStdString();
    const AddressKind kind = addressKind(address);
    if (defaults_ != nullptr && (kind == AddressKind::Public || kind == AddressKind::HostName)) {
        defaults_->setStringForKey(address, kAddressKey);
    }
}

ProfileIdentity ClientSetupSheet::profileIdentity(const ClientConnection& connection) const {
    const QByteArray digest =
        QCryptographicHash::hash(clientKey(connection), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return {bundleIdentifier_ + ".client." + digest.toStdString(), uuidText().toStdString(),
            uuidText().toStdString(), uuidText().toStdString()};
}

AppleVpnType ClientSetupSheet::appleType() const {
    return static_cast<AppleVpnType>(appleType_->currentIndex());
}

ManualSetupType ClientSetupSheet::androidType() const {
    return static_cast<ManualSetupType>(androidType_->currentIndex());
}

void ClientSetupSheet::chooseFileFor(const QString& title, const QString& fileName,
                                     const QString& filter,
                                     bool (ClientSetupSheet::*save)(const QString&)) {
    const QString path =
        QFileDialog::getSaveFileName(this, title, QDir::home().filePath(fileName), filter);
    if (!path.isEmpty()) (this->*save)(path);
}

bool ClientSetupSheet::saveAndroidFile(const QString& what, const QString& path,
                                       const std::string& bytes) {
    if (const QString problem = handOutProblem(); !problem.isEmpty()) {
        androidResult_->setText("Could not save the " + what + ": " + problem);
        return false;
    }
    if (!authority_.certificateBase64) {
        androidResult_->setText("Could not save the " + what + ": " + kNoAuthorityYet);
        return false;
    }
    errno = 0;
    if (!foundation::writeFileAtomically(path.toStdString(), bytes)) {
        androidResult_->setText("Could not save the " + what + " as “" + path +
                                "”: " + failureReason(errno));
        return false;
    }
    androidResult_->setText("Saved the " + what + " as “" + path + "”.");
    rememberAddress();
    return true;
}

bool ClientSetupSheet::saveCertificateTo(const QString& path) {
    return saveAndroidFile("certificate", path,
                           pemOfBase64(authority_.certificateBase64.value_or("")));
}

bool ClientSetupSheet::saveStrongSwanProfileTo(const QString& path) {
    const ClientConnection current = connection();
    // A UUID of the server and the account: importing the profile again replaces it.
    static const QUuid kNamespace("6f1c2b8e-4d3a-4e5f-9a0b-7c8d9e0f1a2b");
    const std::string uuid = QUuid::createUuidV5(kNamespace, clientKey(current))
                                 .toString(QUuid::WithoutBraces)
                                 .toStdString();
    return saveAndroidFile(
        "strongSwan profile", path,
        strongSwanProfile(current, uuid, authority_.certificateBase64.value_or("")));
}

void ClientSetupSheet::chooseProfilePath() {
    const QString suggested =
        QDir::home().filePath(clientFileName(connection().name, ".mobileconfig"));
    const QString path = QFileDialog::getSaveFileName(this, "Save Profile", suggested,
                                                      "Configuration profiles (*.mobileconfig)");
    if (!path.isEmpty()) saveProfileTo(path);
}

bool ClientSetupSheet::saveProfileTo(const QString& path) {
    const ClientConnection current = connection();
    if (const QString problem = handOutProblem(); !problem.isEmpty()) {
        profileResult_->setText("Could not save the profile: " + problem);
        return false;
    }
    const AppleProfileTrust trust{
        base64Decoded(authority_.certificateBase64.value_or("")).value_or("")};
    const std::string problem = appleProfileProblem(current, appleType(), trust);
    errno = 0;
    const bool saved = problem.empty() && writeAppleProfile(current, profileIdentity(current),
                                                            path.toStdString(), appleType(), trust);
    if (saved) {
        profileResult_->setText("Saved as “" + path + "”, readable by you alone.");
        rememberAddress();
    } else {
        const QString reason = !problem.empty() ? qt(problem) : failureReason(errno);
        profileResult_->setText("Could not save the profile as “" + path + "”: " + reason);
    }
    return saved;
}

}  // namespace clients
