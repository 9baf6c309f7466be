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
#include <optional>
#include <string>
#include <vector>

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
const ServerAuthority kAuthority{"TUlJQg==", {"vpn.example.com", "203.0.113.5"}, {}};

class Ikev2Sheet : public testing::Test {
  protected:
    template <class Widget>
    Widget& named(const char* accessibleName) {
        return testsupport::accessibleControl<Widget>(*sheet, accessibleName);
    }

    void open(const ServerAuthority& authority, CertificateNamer addToCertificate = {}) {
        sheet = new ClientSetupSheet(window, kSaved, "203.0.113.5", {"192.168.1.2"},
                                     "com.vpnquillon.VPNQuillon", nullptr, authority,
                                     std::move(addToCertificate));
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

// What "Add to the Server Certificate" asks for, and the sheet afterwards: by what the
// administrator action answers (the authority read again, or nothing done).
struct AddCase {
    const char* name;
    std::optional<ServerAuthority> answer;
    const char* result;  // what the sheet then says of it
    const char* advice;
    bool offeredAgain;
};

TEST_F(Ikev2Sheet, AddingTheAddressToTheCertificateShowsWhatBecameOfIt) {
    const ServerAuthority withExtra{"TUlJQg==", {"vpn.example.com"}, {"router.example.net"}};
    ServerAuthority reissued = withExtra;
    reissued.names.emplace_back("198.51.100.9");
    reissued.extraNames.emplace_back("198.51.100.9");
    ServerAuthority pending = withExtra;
    pending.extraNames.emplace_back("198.51.100.9");
    const AddCase cases[] = {
        {"restarted server", reissued,
         "Done: the server was restarted with a certificate that names “198.51.100.9”.",
         "can check it", false},
        {"stopped server", pending,
         "Done: the server issues its certificate with “198.51.100.9” when it next starts.",
         "from the server's next start", false},
        {"dismissed dialog", std::nullopt, "The server's certificate was not changed",
         "will refuse it", true},
    };
    for (const AddCase& add : cases) {
        SCOPED_TRACE(add.name);
        std::vector<std::vector<std::string>> asked;
        open(withExtra, [&](const std::vector<std::string>& extraNames) {
            asked.push_back(extraNames);
            return add.answer;
        });
        named<QComboBox>("Server address").setCurrentText("198.51.100.9");
        auto& addButton = named<QPushButton>("Add the address to the server certificate");
        ASSERT_FALSE(addButton.isHidden());

        addButton.click();

        EXPECT_THAT(asked, testing::ElementsAre(
                               testing::ElementsAre("router.example.net", "198.51.100.9")));
        EXPECT_THAT(named<QLabel>("Certificate result").text().toStdString(),
                    HasSubstr(add.result));
        EXPECT_THAT(named<QLabel>("Certificate advice").text().toStdString(),
                    HasSubstr(add.advice));
        EXPECT_EQ(!addButton.isHidden(), add.offeredAgain);
        EXPECT_EQ(sheet->connection().serverAddress, "198.51.100.9");
        sheet->close();
    }
}

TEST_F(Ikev2Sheet, OffersToAddOnlyWhatTheCertificateLacksAndCouldCarry) {
    open(kAuthority, [](const std::vector<std::string>&) { return std::optional(kAuthority); });
    auto& addButton = named<QPushButton>("Add the address to the server certificate");
    auto& address = named<QComboBox>("Server address");
    for (const char* shown : {"203.0.113.5", "VPN.example.com", "2001:db8::1", "bad,name"}) {
        address.setCurrentText(shown);
        EXPECT_TRUE(addButton.isHidden()) << shown;
    }
    address.setCurrentText("198.51.100.9");
    EXPECT_FALSE(addButton.isHidden());
}

}  // namespace
}  // namespace clients
