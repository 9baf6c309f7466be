// The sheet's IKEv2 set-up on the offscreen platform: IKEv2 first when the server's authority
// exists, and what it hands out then; the shared secret offered and the reason told when the
// authority is missing or does not name the chosen address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

#include "app/clients/ServerAuthority.h"
#include "app/clients/WindowsSetup.h"
#include "app/clients/qt/ClientSetupSheet.h"
#include "foundation/FileContents.h"
#include "foundation/PropertyList.h"
#include "tests/support/AccessibleControl.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testing::HasSubstr;

const SavedServer kSaved{"alice", "pass word", "the shared secret"};
const ServerAuthority kAuthority{"TUlJQg==", {"vpn.example.com", "203.0.113.5"}};

class Ikev2Sheet : public testing::Test {
  protected:
    template <class Widget>
    Widget& named(const char* accessibleName) {
        return testsupport::accessibleControl<Widget>(*sheet, accessibleName);
    }

    void open(const ServerAuthority& authority) {
        sheet = new ClientSetupSheet(window, kSaved, "203.0.113.5", {"192.168.1.2"},
                                     "com.vpnquillon.VPNQuillon", nullptr, authority);
    }

    // The payload types of the profile the sheet saves.
    std::vector<std::string> savedPayloadTypes() {
        const std::string path = folder / "client.mobileconfig";
        if (!sheet->saveProfileTo(QString::fromStdString(path))) return {"<not saved>"};
        const auto profile = foundation::dictionaryWithContentsOfFile(path).value_or(
            foundation::PlistValue::Dictionary{});
        std::vector<std::string> types;
        for (const auto& payload : *profile.at("PayloadContent").asArray()) {
            const auto& dictionary = *payload.asDictionary();
            std::string type = *dictionary.at("PayloadType").asString();
            if (const auto vpnType = dictionary.find("VPNType"); vpnType != dictionary.end()) {
                type += " " + *vpnType->second.asString();
            }
            types.push_back(type);
        }
        return types;
    }

    testsupport::TemporaryFolder folder;
    QMainWindow window;
    ClientSetupSheet* sheet = nullptr;
};

TEST_F(Ikev2Sheet, OffersIkev2WithTheAccountFirstAndHandsItOut) {
    open(kAuthority);

    EXPECT_THAT(savedPayloadTypes(),
                testing::ElementsAre("com.apple.vpn.managed IKEv2", "com.apple.security.root"));
    EXPECT_THAT(named<QLabel>("Certificate advice").text().toStdString(),
                HasSubstr("can check it"));

    named<QPushButton>("Copy IKEv2 PowerShell line").click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              replaceIkev2ConnectionLine(sheet->connection(), "TUlJQg=="));
    EXPECT_THAT(named<QPlainTextEdit>("IKEv2 PowerShell line").toPlainText().toStdString(),
                HasSubstr("Import-Certificate"));
    EXPECT_EQ(testsupport::accessibleControl<QLineEdit>(*sheet, "Type").text(),
              "IKEv2/IPSec MSCHAPv2");

    const std::string certificate = folder / "authority.crt";
    ASSERT_TRUE(sheet->saveCertificateTo(QString::fromStdString(certificate)));
    EXPECT_EQ(foundation::contentsOfFile(certificate), pemOfBase64("TUlJQg=="));

    // Saved again, the strongSwan profile keeps its UUID: the app replaces the one it has.
    const std::string first = folder / "first.sswan";
    const std::string again = folder / "again.sswan";
    ASSERT_TRUE(sheet->saveStrongSwanProfileTo(QString::fromStdString(first)));
    ASSERT_TRUE(sheet->saveStrongSwanProfileTo(QString::fromStdString(again)));
    EXPECT_EQ(foundation::contentsOfFile(first), foundation::contentsOfFile(again));
    EXPECT_THAT(foundation::contentsOfFile(first).value_or(""), HasSubstr("\"TUlJQg==\""));
    EXPECT_THAT(named<QLabel>("Android result").text().toStdString(),
                HasSubstr("Saved the strongSwan profile"));

    named<QComboBox>("Apple profile type").setCurrentIndex(1);
    EXPECT_THAT(savedPayloadTypes(), testing::ElementsAre("com.apple.vpn.managed IKEv2"));
}

TEST_F(Ikev2Sheet, WithoutTheAuthorityOffersTheSharedSecretAndSaysToStartTheServer) {
    open(ServerAuthority{});

    EXPECT_THAT(named<QLabel>("Certificate advice").text().toStdString(),
                HasSubstr("Start the server once to make its certificate."));
    EXPECT_THAT(savedPayloadTypes(), testing::ElementsAre("com.apple.vpn.managed IKEv2"));
    EXPECT_EQ(testsupport::accessibleControl<QLineEdit>(*sheet, "Type").text(), "IKEv2/IPSec PSK");

    named<QComboBox>("Apple profile type").setCurrentIndex(0);
    EXPECT_THAT(savedPayloadTypes(), testing::ElementsAre("<not saved>"));
    EXPECT_EQ(named<QLabel>("Profile result").text().toStdString(),
              "Could not save the profile as “" + folder / "client.mobileconfig" +
                  "”: Start the server once to make its certificate.");
    EXPECT_FALSE(named<QPushButton>("Copy IKEv2 PowerShell line").isEnabled());
    EXPECT_EQ(named<QPlainTextEdit>("IKEv2 PowerShell line").toPlainText(),
              "Start the server once to make its certificate.");
    EXPECT_FALSE(named<QPushButton>("Save strongSwan profile").isEnabled());
    EXPECT_FALSE(sheet->saveCertificateTo(QString::fromStdString(folder / "authority.crt")));
    EXPECT_FALSE(std::filesystem::exists(folder / "authority.crt"));
}

TEST_F(Ikev2Sheet, SaysWhenTheCertificateDoesNotNameTheChosenAddress) {
    open(kAuthority);

    named<QComboBox>("Server address").setCurrentText("192.168.1.2");

    const std::string advice = named<QLabel>("Certificate advice").text().toStdString();
    EXPECT_THAT(advice, HasSubstr("does not name “192.168.1.2”"));
    EXPECT_THAT(advice, HasSubstr("will refuse it"));
    EXPECT_THAT(advice, HasSubstr("shared secret"));
}

}  // namespace
}  // namespace clients
