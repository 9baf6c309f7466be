// What a phone gets by scanning: the QR code read back by an independent reader gives the text's
// bytes exactly, the Android text holds the secrets only when asked, the Apple text never.
#include "app/clients/PhoneSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/clients/QrCode.h"
#include "tests/clients/HostileTexts.h"
#include "tests/clients/QrReader.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(QrCode, ReadsBackAsTheBytesItWasMadeOf) {
    testsupport::TemporaryFolder folder;
    for (const std::string& text : std::vector<std::string>{
             "vpn.example.com", "Server address: 203.0.113.5\nUsername: al'ice \"x\"\n",
             "Ünïcødé 名前 \u202E", std::string(600, 'k')}) {
        const auto code = encodeQrCode(text);
        ASSERT_TRUE(code.has_value()) << text;
        const std::string path = folder / "code.pgm";
        clienttest::writeQrImage(*code, path);
        EXPECT_EQ(clienttest::readQrImage(path), text);
    }
}

TEST(QrCode, RefusesWhatNoQrCodeHolds) {
    EXPECT_EQ(encodeQrCode(std::string(8000, 'x')), std::nullopt);
}

class ScanText : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(ScanText, HoldsTheFieldsAndTheSecretsOnlyWhenAsked) {
    ClientConnection connection = GetParam().connection;
    // Secrets of their own, found nowhere else in the texts.
    connection.sharedSecret = "the-shared-secret";
    if (connection.password) connection.password = "the-password";
    const std::vector<ManualField> fields = manualSetupFields(connection);

    const std::string hidden = androidScanText(fields, false);
    const std::string shown = androidScanText(fields, true);

    EXPECT_THAT(hidden, HasSubstr("Server address: " + connection.serverAddress + "\n"));
    EXPECT_THAT(hidden, HasSubstr("Username: " + connection.account + "\n"));
    EXPECT_THAT(hidden, HasSubstr("Type: L2TP/IPSec PSK\n"));
    EXPECT_THAT(hidden, Not(HasSubstr("the-shared-secret")));
    EXPECT_THAT(hidden, Not(HasSubstr("L2TP secret")));
    EXPECT_THAT(shown, HasSubstr("IPSec pre-shared key: the-shared-secret\n"));
    EXPECT_EQ(shown.find("Password:") != std::string::npos, connection.password.has_value());
    if (connection.password) {
        EXPECT_THAT(shown, HasSubstr("Password: the-password\n"));
    }
    EXPECT_THAT(hidden, Not(HasSubstr("the-password")));

    const std::string apple = appleScanText(connection);
    EXPECT_THAT(apple, HasSubstr("Server: " + connection.serverAddress + "\n"));
    EXPECT_THAT(apple, HasSubstr("Account: " + connection.account + "\n"));
    EXPECT_THAT(apple, Not(HasSubstr("the-shared-secret")));
    EXPECT_THAT(apple, Not(HasSubstr("the-password")));
}

// The IKEv2 types alike: the fields and the server for typing by hand, never a secret unless
// asked for.
TEST_P(ScanText, TheIkev2TypesHoldNoSecretUnlessAsked) {
    ClientConnection connection = GetParam().connection;
    connection.sharedSecret = "the-shared-secret";
    if (connection.password) connection.password = "the-password";
    for (const ManualSetupType type : {ManualSetupType::Ikev2Mschapv2, ManualSetupType::Ikev2Psk}) {
        const std::string hidden = androidScanText(manualSetupFields(connection, type), false);
        EXPECT_THAT(hidden, HasSubstr("Type: " + manualSetupTypeName(type) + "\n"));
        EXPECT_THAT(hidden, HasSubstr("Server address: " + connection.serverAddress + "\n"));
        EXPECT_THAT(hidden, Not(HasSubstr("the-shared-secret")));
        EXPECT_THAT(hidden, Not(HasSubstr("the-password")));
    }
    EXPECT_THAT(androidScanText(manualSetupFields(connection, ManualSetupType::Ikev2Psk), true),
                HasSubstr("IPSec pre-shared key: the-shared-secret\n"));
    for (const AppleVpnType type :
         {AppleVpnType::Ikev2WithAccount, AppleVpnType::Ikev2WithSharedSecret}) {
        const std::string apple = appleScanText(connection, type);
        EXPECT_THAT(apple, HasSubstr("Type: IKEv2\n"));
        EXPECT_THAT(apple, HasSubstr("Remote ID: " + connection.serverAddress + "\n"));
        EXPECT_THAT(apple, Not(HasSubstr("the-shared-secret")));
        EXPECT_THAT(apple, Not(HasSubstr("the-password")));
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneSetup, ScanText, testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clients
