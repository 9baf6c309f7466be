// What the setup sheet hands out, on the offscreen platform: nothing without a server address,
// advice on the address to give, a public address or name kept for next time, no runnable line
// with a mask on screen, notes that are not values, a copy button per field, QR codes a phone
// reads, and a layout that a long secret does not break.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>

#include <filesystem>

#include "app/clients/WindowsSetup.h"
#include "app/clients/qt/ClientSetupSheet.h"
#include "tests/clients/QrReader.h"
#include "tests/support/AccessibleControl.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testing::HasSubstr;
using testing::Not;

const SavedServer kSaved{"alice", "pass word", "the shared secret"};

class HandOut : public testing::Test {
  protected:
    template <class Widget>
    Widget& named(const char* accessibleName) {
        return testsupport::accessibleControl<Widget>(*sheet, accessibleName);
    }

    ClientSetupSheet* open(const SavedServer& saved, const std::string& defaultAddress) {
        sheet = new ClientSetupSheet(window, saved, defaultAddress, {"192.168.1.2"},
                                     "com.vpnquillon.VPNQuillon", &defaults);
        return sheet;
    }

    // What a phone reads from the QR code the label shows; nullopt when it shows none.
    std::optional<std::string> scanned(const char* label) {
        const QPixmap code = named<QLabel>(label).pixmap();
        if (code.isNull()) return std::nullopt;
        const std::string path = folder / "scanned.png";
        code.save(QString::fromStdString(path));
        return clienttest::readQrImage(path);
    }

    // L2TP over IPSec, last of each list, in place of IKEv2.
    void chooseL2tp() {
        named<QComboBox>("Apple profile type").setCurrentIndex(2);
        named<QComboBox>("Android VPN type").setCurrentIndex(2);
    }

    std::string adviceText() { return named<QLabel>("Address advice").text().toStdString(); }

    testsupport::TemporaryFolder folder;
    foundation::UserDefaults defaults{folder / "defaults.ini"};
    QMainWindow window;
    ClientSetupSheet* sheet = nullptr;
};

TEST_F(HandOut, RefusesToSaveOrCopyWithoutAnAddressAndSaysWhy) {
    open(kSaved, "203.0.113.5");
    named<QComboBox>("Server address").setCurrentText("");
    QApplication::clipboard()->setText("before");
    const std::string path = folder / "client.mobileconfig";

    EXPECT_FALSE(sheet->saveProfileTo(QString::fromStdString(path)));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THAT(named<QLabel>("Profile result").text().toStdString(),
                HasSubstr("type the server's address first"));

    for (const char* copy : {"Copy PowerShell line", "Copy Server address", "Copy Name"}) {
        named<QPushButton>(copy).click();
        EXPECT_EQ(QApplication::clipboard()->text(), "before") << copy;
        EXPECT_THAT(named<QLabel>("Copy result").text().toStdString(),
                    HasSubstr("type the server's address first"))
            << copy;
    }
    EXPECT_THAT(adviceText(), HasSubstr("Nothing can be saved or copied"));
}

TEST_F(HandOut, TellsAPrivateAddressFromAPublicOneAndNamesThePorts) {
    open(kSaved, "192.168.1.2");
    EXPECT_THAT(adviceText(), HasSubstr("private address"));
    EXPECT_THAT(adviceText(), HasSubstr("UDP ports 500 and 4500"));
    named<QComboBox>("Server address").setCurrentText("100.72.1.1");
    EXPECT_THAT(adviceText(), HasSubstr("private address"));
    named<QComboBox>("Server address").setCurrentText("198.51.100.7");
    EXPECT_THAT(adviceText(), Not(HasSubstr("private address")));
    named<QComboBox>("Server address").setCurrentText("vpn.example.com");
    EXPECT_THAT(adviceText(), HasSubstr("DNS name"));
}

TEST_F(HandOut, KeepsAPublicNameHandedOutForNextTimeButNoPrivateAddress) {
    open(kSaved, "192.168.1.2");
    named<QComboBox>("Server address").setCurrentText("10.0.0.9");
    named<QPushButton>("Copy PowerShell line").click();
    EXPECT_EQ(defaults.stringForKey(ClientSetupSheet::kAddressKey), std::nullopt);

    named<QComboBox>("Server address").setCurrentText("vpn.example.com");
    named<QPushButton>("Copy PowerShell line").click();
    EXPECT_EQ(defaults.stringForKey(ClientSetupSheet::kAddressKey), "vpn.example.com");
    delete sheet;

    open(kSaved, "192.168.1.2");
    EXPECT_EQ(sheet->connection().serverAddress, "vpn.example.com");
    EXPECT_EQ(named<QComboBox>("Server address").findText("192.168.1.2"), 1);
}

TEST_F(HandOut, ShowsNoRunnableLineWithAMaskAndCopiesTheRealOne) {
    open(kSaved, "203.0.113.5");
    const std::string shown = named<QPlainTextEdit>("PowerShell line").toPlainText().toStdString();
    EXPECT_THAT(shown, Not(HasSubstr("shared secret")));
    EXPECT_THAT(shown, Not(HasSubstr("••")));
    EXPECT_THAT(shown, HasSubstr("-L2tpPsk <"));
    EXPECT_THAT(shown, HasSubstr("Remove-VpnConnection -Name 'VPN Quillon'"));

    named<QPushButton>("Copy PowerShell line").click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              replaceVpnConnectionLine(sheet->connection()));
}

TEST_F(HandOut, LeavesTheUnusedFieldsEmptyWithANoteAndCopiesEachField) {
    open(kSaved, "203.0.113.5");
    chooseL2tp();
    for (const char* unused : {"L2TP secret", "IPSec identifier", "Password"}) {
        auto& field = named<QLineEdit>(unused);
        EXPECT_TRUE(field.text().isEmpty()) << unused;
        EXPECT_FALSE(field.placeholderText().isEmpty()) << unused;
    }
    EXPECT_FALSE(named<QPushButton>("Copy L2TP secret").isEnabled());

    // Hidden on screen, the secret is copied as it is.
    EXPECT_NE(named<QLineEdit>("IPSec pre-shared key").text(), "the shared secret");
    named<QPushButton>("Copy IPSec pre-shared key").click();
    EXPECT_EQ(QApplication::clipboard()->text(), "the shared secret");
    named<QPushButton>("Copy Server address").click();
    EXPECT_EQ(QApplication::clipboard()->text(), "203.0.113.5");
    EXPECT_EQ(named<QLabel>("Copy result").text(), "Copied Server address.");
}

// Shown, a long secret scrolls in its field: the form's rows keep their height and the texts
// around it are not cut.
TEST_F(HandOut, ALongSecretShownNeitherSqueezesTheFieldsNorClipsText) {
    const SavedServer longSecret{"Ünïcødé", std::nullopt, std::string(400, 'k')};
    open(longSecret, "203.0.113.5");
    sheet->show();
    const int rowHeight = named<QLineEdit>("Connection name").height();
    named<QCheckBox>("Show secrets").setChecked(true);
    QApplication::processEvents();

    EXPECT_EQ(named<QLineEdit>("Shared secret").height(), rowHeight);
    EXPECT_EQ(named<QLineEdit>("Connection name").height(), rowHeight);
    auto& account = named<QLabel>("Account");
    EXPECT_GE(account.height(), account.sizeHint().height());
    EXPECT_GE(account.width(), account.fontMetrics().horizontalAdvance(account.text()));
}

// The PowerShell box never breaks a statement, inside a parameter or anywhere: each of its two
// statements is one line, which together make the line copied. The NAT line shows whole.
TEST_F(HandOut, ThePowerShellBoxBreaksNoStatement) {
    open(kSaved, "a-server-name-long-enough-to-wrap.example.com");
    sheet->resize(500, 600);
    sheet->show();
    named<QTabWidget>("Client systems").setCurrentIndex(1);
    named<QCheckBox>("Show secrets").setChecked(true);
    QApplication::processEvents();

    auto& box = named<QPlainTextEdit>("PowerShell line");
    ASSERT_EQ(box.document()->blockCount(), 2);
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    EXPECT_EQ(box.toPlainText().replace("\n", " ").toStdString(),
              replaceVpnConnectionLine(sheet->connection()));
    // The NAT line shows whole, broken only between words.
    auto& nat = named<QPlainTextEdit>("NAT registry line");
    const QTextBlock natLine = nat.document()->firstBlock();
    QTextLayout* natLayout = natLine.layout();
    for (int i = 1; i < natLayout->lineCount(); ++i) {
        EXPECT_EQ(natLine.text().at(natLayout->lineAt(i).textStart() - 1), QChar(' '));
    }
    EXPECT_GE(nat.viewport()->height(),
              static_cast<int>(natLayout->lineCount() * nat.fontMetrics().lineSpacing()));
    EXPECT_FALSE(nat.horizontalScrollBar()->isVisible());
}

// Read back by an independent reader: Android's fields, the secrets only while shown; for Apple,
// the server and account and never a secret; no code without an address.
TEST_F(HandOut, TheQrCodesHoldWhatAPhoneTakesAndASecretOnlyWhileShown) {
    open(kSaved, "vpn.example.com");
    chooseL2tp();
    named<QCheckBox>("Include the password").setChecked(true);

    const auto android = scanned("Android QR code");
    ASSERT_TRUE(android.has_value());
    EXPECT_EQ(*android,
              "Name: VPN Quillon\nType: L2TP/IPSec PSK\nServer address: vpn.example.com\n"
              "Username: alice\n");
    const auto apple = scanned("Apple QR code");
    ASSERT_TRUE(apple.has_value());
    EXPECT_EQ(*apple,
              "Type: L2TP\nDescription: VPN Quillon\nServer: vpn.example.com\n"
              "Account: alice\n");

    named<QCheckBox>("Show secrets").setChecked(true);
    EXPECT_THAT(scanned("Android QR code").value_or(""),
                HasSubstr("IPSec pre-shared key: the shared secret\nUsername: alice\n"
                          "Password: pass word\n"));
    EXPECT_EQ(scanned("Apple QR code"), apple);

    named<QComboBox>("Server address").setCurrentText("");
    EXPECT_EQ(scanned("Android QR code"), std::nullopt);
    EXPECT_EQ(scanned("Apple QR code"), std::nullopt);
    EXPECT_THAT(named<QLabel>("Android QR code").text().toStdString(),
                HasSubstr("type the server's address first"));
}

}  // namespace
}  // namespace clients
