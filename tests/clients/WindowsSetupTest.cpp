// The PowerShell line, read back by a reader that follows PowerShell's rules for single-quoted
// strings, gives the typed texts back exactly.
#include "app/clients/WindowsSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/clients/HostileTexts.h"
#include "tests/clients/PowerShellLineReader.h"

namespace clients {
namespace {

class HostileLine : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(HostileLine, ReadsBackTheTypedTextsAndTheFixedParameters) {
    const ClientConnection& connection = GetParam().connection;

    const auto read = readPowerShellLine(addVpnConnectionLine(connection));

    ASSERT_TRUE(read.has_value()) << addVpnConnectionLine(connection);
    EXPECT_EQ(read->command, "Add-VpnConnection");
    const std::map<std::string, std::string> expected{
        {"-Name", connection.name},
        {"-ServerAddress", connection.serverAddress},
        {"-TunnelType", "L2tp"},
        {"-L2tpPsk", connection.sharedSecret},
        {"-AuthenticationMethod", "MSChapv2"},
        {"-EncryptionLevel", "Required"},
    };
    EXPECT_EQ(read->values, expected);
    EXPECT_THAT(read->switches, testing::ElementsAre("-Force", "-RememberCredential"));
}

INSTANTIATE_TEST_SUITE_P(WindowsSetup, HostileLine,
                         testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each kind of quote, alone, in runs and at the edges: a quoted text reads back as itself, and
// leaves nothing of itself outside the quotes.
TEST(WindowsSetup, EveryKindOfSingleQuoteIsKeptInsideTheString) {
    for (const std::string quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"}) {
        for (const std::string& text :
             {quote, quote + quote, "a" + quote, quote + "b", "a" + quote + " -Force " + quote}) {
            const std::string line = "X -V " + powerShellQuoted(text);
            const auto read = readPowerShellLine(line);
            ASSERT_TRUE(read.has_value()) << line;
            EXPECT_EQ(read->values, (std::map<std::string, std::string>{{"-V", text}})) << line;
            EXPECT_TRUE(read->switches.empty()) << line;
        }
    }
}

// The reader is strict enough to catch a string that was quoted by the shell's rules.
TEST(WindowsSetup, TheReaderRejectsAStringQuotedOnlyForTheApostrophe) {
    EXPECT_FALSE(readPowerShellLine("X -V 'it\u2019s'").has_value());
    EXPECT_TRUE(readPowerShellLine("X -V 'it\u2019\u2019s'").has_value());
}

}  // namespace
}  // namespace clients
