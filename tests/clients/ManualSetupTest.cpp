// The fields to type by hand: in the order of the settings screens, the secrets marked, and a
// note (never a value) for the fields left empty.
#include "app/clients/ManualSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace clients {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

TEST(ManualSetup, GivesTheFieldsInTheSettingsScreensOrderWithTheSecretsMarked) {
    const auto fields = manualSetupFields({"Office", "vpn.example.com", "alice", "pw", "psk"});

    EXPECT_THAT(fields,
                ElementsAre(FieldsAre("Name", "Office", false, ""),
                            FieldsAre("Type", "L2TP/IPSec PSK", false, ""),
                            FieldsAre("Server address", "vpn.example.com", false, ""),
                            FieldsAre("L2TP secret", "", false, "Not used: leave it empty"),
                            FieldsAre("IPSec identifier", "", false, "Not used: leave it empty"),
                            FieldsAre("IPSec pre-shared key", "psk", true, ""),
                            FieldsAre("Username", "alice", false, ""),
                            FieldsAre("Password", "pw", true, "")));
}

// Android's "IKEv2/IPSec MSCHAPv2" and "IKEv2/IPSec PSK" screens: the identifier is the
// client's own, which the server takes whatever it is; the phone checks the server by the
// server address against the installed authority.
TEST(ManualSetup, GivesAndroidsIkev2FieldsInTheirScreensOrder) {
    const ClientConnection connection{"Office", "vpn.example.com", "alice", "pw", "psk"};

    EXPECT_THAT(
        manualSetupFields(connection, ManualSetupType::Ikev2Mschapv2),
        ElementsAre(
            FieldsAre("Name", "Office", false, ""),
            FieldsAre("Type", "IKEv2/IPSec MSCHAPv2", false, ""),
            FieldsAre("Server address", "vpn.example.com", false, ""),
            FieldsAre("IPSec identifier", "alice", false, ""),
            FieldsAre("IPSec CA certificate", "", false, testing::HasSubstr("Save Certificate…")),
            FieldsAre("IPSec server certificate", "", false, "Received from server"),
            FieldsAre("Username", "alice", false, ""), FieldsAre("Password", "pw", true, "")));
    EXPECT_THAT(manualSetupFields(connection, ManualSetupType::Ikev2Psk),
                ElementsAre(FieldsAre("Name", "Office", false, ""),
                            FieldsAre("Type", "IKEv2/IPSec PSK", false, ""),
                            FieldsAre("Server address", "vpn.example.com", false, ""),
                            FieldsAre("IPSec identifier", "alice", false, ""),
                            FieldsAre("IPSec pre-shared key", "psk", true, "")));
}

TEST(ManualSetup, APasswordThatIsNotHandedOutIsNotShown) {
    const auto fields =
        manualSetupFields({"Office", "vpn.example.com", "alice", std::nullopt, "psk"});

    ASSERT_FALSE(fields.empty());
    EXPECT_THAT(fields.back(),
                FieldsAre("Password", "", false, "The account's password, typed by its user"));
}

}  // namespace
}  // namespace clients
