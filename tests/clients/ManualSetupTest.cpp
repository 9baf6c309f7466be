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

TEST(ManualSetup, APasswordThatIsNotHandedOutIsNotShown) {
    const auto fields =
        manualSetupFields({"Office", "vpn.example.com", "alice", std::nullopt, "psk"});

    ASSERT_FALSE(fields.empty());
    EXPECT_THAT(fields.back(),
                FieldsAre("Password", "", false, "The account's password, typed by its user"));
}

}  // namespace
}  // namespace clients
