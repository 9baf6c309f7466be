// The setup sheet on the offscreen platform: modal to the main window, every control named for
// accessibility, the saved texts shown as typed, the secrets hidden until asked for, the profile
// written owner-only.
#include "app/clients/qt/ClientSetupSheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "foundation/PropertyList.h"
#include "tests/support/AccessibleControl.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testing::HasSubstr;
using testing::Not;

const SavedServer kSaved{"<b>al'ice</b> & Grüße", "pa\u2019ss<word>", "s3cr'et \"psk\""};

// The PPP password of the profile at `path`; nullopt when it holds none.
std::optional<std::string> profilePassword(const std::string& path) {
    const auto profile = foundation::dictionaryWithContentsOfFile(path).value_or(
        foundation::PlistValue::Dictionary{});
    const foundation::PlistValue* contents =
        foundation::valueAtKeyPath(profile, {"PayloadContent"});
    const auto* payloads = contents != nullptr ? contents->asArray() : nullptr;
    if (payloads == nullptr || payloads->empty() || (*payloads)[0].asDictionary() == nullptr) {
        throw std::runtime_error("no payload in " + path);
    }
    const auto* password =
        foundation::valueAtKeyPath(*(*payloads)[0].asDictionary(), {"PPP", "AuthPassword"});
    if (password == nullptr) return std::nullopt;
    return *password->asString();
}

class Sheet : public testing::Test {
  protected:
    template <class Widget>
    Widget& named(const char* accessibleName) {
        return testsupport::accessibleControl<Widget>(*sheet, accessibleName);
    }

    QMainWindow window;
    ClientSetupSheet* sheet = new ClientSetupSheet(
        window, kSaved, "203.0.113.5", {"192.168.1.2", "203.0.113.5"}, "com.vpnquillon.VPNQuillon");
};

TEST_F(Sheet, IsModalToTheMainWindow) {
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
}

TEST_F(Sheet, EveryControlHasAnAccessibleName) {
    for (QWidget* control : sheet->findChildren<QWidget*>()) {
        const bool named = qobject_cast<QAbstractButton*>(control) != nullptr ||
                           qobject_cast<QLineEdit*>(control) != nullptr ||
                           qobject_cast<QComboBox*>(control) != nullptr ||
                           qobject_cast<QPlainTextEdit*>(control) != nullptr ||
                           qobject_cast<QTabWidget*>(control) != nullptr;
        // The combo box's own line edit speaks for the combo box.
        if (!named || qobject_cast<QComboBox*>(control->parentWidget()) != nullptr) continue;
        EXPECT_FALSE(control->accessibleName().isEmpty())
            << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
}

TEST_F(Sheet, OffersTheMachinesAddressesWithThisMachinesIpFirst) {
    auto& address = named<QComboBox>("Server address");
    EXPECT_EQ(address.currentText(), "203.0.113.5");
    ASSERT_EQ(address.count(), 2);
    EXPECT_EQ(address.itemText(0), "203.0.113.5");
    EXPECT_EQ(address.itemText(1), "192.168.1.2");
    address.setCurrentText("vpn.example.com");
    EXPECT_EQ(sheet->connection().serverAddress, "vpn.example.com");
}

TEST_F(Sheet, ShowsTheSavedAccountAsTypedNotAsMarkup) {
    auto& account = named<QLabel>("Account");
    EXPECT_EQ(account.textFormat(), Qt::PlainText);
    EXPECT_EQ(account.text().toStdString(), *kSaved.account);
}

TEST_F(Sheet, HidesTheSecretsUntilAskedAndCopiesTheRealLine) {
    auto& line = named<QPlainTextEdit>("PowerShell line");
    auto& psk = named<QLineEdit>("IPSec pre-shared key");
    EXPECT_THAT(line.toPlainText().toStdString(), Not(HasSubstr("s3cr")));
    EXPECT_THAT(named<QLineEdit>("Shared secret").text().toStdString(), Not(HasSubstr("s3cr")));
    EXPECT_THAT(psk.text().toStdString(), Not(HasSubstr("s3cr")));

    named<QPushButton>("Copy PowerShell line").click();
    EXPECT_THAT(QApplication::clipboard()->text().toStdString(),
                HasSubstr("-L2tpPsk 's3cr''et \"psk\"'"));

    named<QCheckBox>("Show secrets").setChecked(true);
    EXPECT_THAT(line.toPlainText().toStdString(), HasSubstr("-L2tpPsk 's3cr''et \"psk\"'"));
    EXPECT_EQ(named<QLineEdit>("IPSec pre-shared key").text().toStdString(), *kSaved.sharedSecret);
}

TEST_F(Sheet, SavesAnOwnerOnlyProfileWithThePasswordOnlyWhenChosen) {
    named<QComboBox>("Apple profile type").setCurrentIndex(2);  // L2TP
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    ASSERT_TRUE(sheet->saveProfileTo(QString::fromStdString(path)));
    EXPECT_EQ(profilePassword(path), std::nullopt);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600);
    EXPECT_THAT(named<QLabel>("Profile result").text().toStdString(), HasSubstr("Saved as"));

    named<QCheckBox>("Include the password").setChecked(true);
    ASSERT_TRUE(sheet->saveProfileTo(QString::fromStdString(path)));
    EXPECT_EQ(profilePassword(path), kSaved.password);
}

TEST_F(Sheet, SaysWhyAProfileCouldNotBeSaved) {
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "no such folder/client.mobileconfig";

    EXPECT_FALSE(sheet->saveProfileTo(QString::fromStdString(path)));

    EXPECT_EQ(named<QLabel>("Profile result").text().toStdString(),
              "Could not save the profile as “" + path + "”: No such file or directory");
}

// The profile's identifier, by which a client replaces the profile it has installed.
std::string savedProfileIdentifier(ClientSetupSheet& sheet, const std::string& path) {
    if (!sheet.saveProfileTo(QString::fromStdString(path))) return "<not saved>";
    const auto profile = foundation::dictionaryWithContentsOfFile(path).value_or(
        foundation::PlistValue::Dictionary{});
    const foundation::PlistValue* identifier =
        foundation::valueAtKeyPath(profile, {"PayloadIdentifier"});
    return identifier != nullptr && identifier->asString() != nullptr ? *identifier->asString()
                                                                      : "<none>";
}

// Saved again for the same server and account, a profile replaces the installed one; for another
// account or server it is one more profile beside it.
TEST_F(Sheet, TheProfileIdentifierStandsForTheServerAndTheAccount) {
    testsupport::TemporaryFolder folder;
    const std::string first = savedProfileIdentifier(*sheet, folder / "first.mobileconfig");
    EXPECT_THAT(first, testing::StartsWith("com.vpnquillon.VPNQuillon.client."));
    EXPECT_EQ(savedProfileIdentifier(*sheet, folder / "again.mobileconfig"), first);

    SavedServer otherAccount = kSaved;
    otherAccount.account = "bob";
    auto* otherAccountSheet =
        new ClientSetupSheet(window, otherAccount, "203.0.113.5", {"192.168.1.2", "203.0.113.5"},
                             "com.vpnquillon.VPNQuillon");
    EXPECT_NE(savedProfileIdentifier(*otherAccountSheet, folder / "account.mobileconfig"), first);

    named<QComboBox>("Server address").setCurrentText("192.168.1.2");
    ASSERT_EQ(sheet->connection().serverAddress, "192.168.1.2");
    EXPECT_NE(savedProfileIdentifier(*sheet, folder / "server.mobileconfig"), first);
}

TEST(SheetWithNothingSaved, SaysSoAndOffersNoSetup) {
    QMainWindow window;
    auto* sheet = new ClientSetupSheet(window, SavedServer{}, "", {}, "com.vpnquillon.VPNQuillon");

    const auto tabs = sheet->findChildren<QTabWidget*>();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_FALSE(tabs.front()->isEnabled());
    bool told = false;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        told = told || label->text().contains("save the server's settings in the main window");
    }
    EXPECT_TRUE(told);
}

TEST(SheetWithoutThisMachinesIp, OffersTheFirstOfTheMachinesAddresses) {
    QMainWindow window;
    auto* sheet = new ClientSetupSheet(window, kSaved, "", {"192.168.1.2", "10.0.0.1"}, "x");
    EXPECT_EQ(sheet->connection().serverAddress, "192.168.1.2");
}

}  // namespace
}  // namespace clients
