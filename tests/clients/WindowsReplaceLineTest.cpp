// The line that replaces a Windows connection of the same name, read back by PowerShell's quoting
// rules: the removal of the old one by its name, then the same Add-VpnConnection; and the line
// shown while the secret is hidden, which cannot run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/clients/WindowsSetup.h"
#include "tests/clients/HostileTexts.h"
#include "tests/clients/PowerShellLineReader.h"

namespace clients {
namespace {

using testing::ElementsAre;

class ReplaceLine : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(ReplaceLine, RemovesTheConnectionOfTheSameNameThenAddsIt) {
    const ClientConnection& connection = GetParam().connection;
    const std::string line = replaceVpnConnectionLine(connection);

    const auto statements = readPowerShellStatements(line);

    ASSERT_TRUE(statements.has_value()) << line;
    ASSERT_EQ(statements->size(), 2u) << line;
    const ReadLine& remove = (*statements)[0];
    EXPECT_EQ(remove.command, "Remove-VpnConnection");
    EXPECT_EQ(remove.values,
              (std::map<std::string, std::string>{{"-Name", connection.name},
                                                  {"-ErrorAction", "SilentlyContinue"}}));
    EXPECT_THAT(remove.switches, ElementsAre("-Force"));
    const auto add = readPowerShellLine(addVpnConnectionLine(connection));
    ASSERT_TRUE(add.has_value());
    EXPECT_EQ((*statements)[1].command, add->command);
    EXPECT_EQ((*statements)[1].values, add->values);
    EXPECT_EQ((*statements)[1].switches, add->switches);
}

// Copied by hand from the screen, the line with the secret left out must not set a wrong key:
// its -L2tpPsk value begins with "<", which PowerShell refuses to parse.
TEST_P(ReplaceLine, TheLineShownWithTheSecretHiddenCannotRun) {
    const ClientConnection& connection = GetParam().connection;
    const std::string hidden = replaceVpnConnectionLineHidingTheSecret(connection);

    const bool secretElsewhere =
        connection.name.find(connection.sharedSecret) != std::string::npos ||
        connection.serverAddress.find(connection.sharedSecret) != std::string::npos;
    if (connection.sharedSecret.size() > 2 && !secretElsewhere) {
        EXPECT_EQ(hidden.find(connection.sharedSecret), std::string::npos) << hidden;
    }
    EXPECT_EQ(hidden.find("••"), std::string::npos);
    const auto statements = readPowerShellStatements(hidden);
    ASSERT_TRUE(statements.has_value()) << hidden;
    ASSERT_EQ(statements->size(), 2u);
    EXPECT_EQ((*statements)[1].values.at("-L2tpPsk"), kHiddenSecretWord);
    EXPECT_TRUE(kHiddenSecretWord.starts_with('<'));
    EXPECT_EQ(kHiddenSecretWord.find(' '), std::string_view::npos);

    auto shown = *readPowerShellStatements(replaceVpnConnectionLine(connection));
    shown[1].values["-L2tpPsk"] = kHiddenSecretWord;
    EXPECT_EQ((*statements)[0].values, shown[0].values);
    EXPECT_EQ((*statements)[1].values, shown[1].values);
}

INSTANTIATE_TEST_SUITE_P(WindowsSetup, ReplaceLine,
                         testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clients
