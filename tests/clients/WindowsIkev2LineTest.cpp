// The Windows IKEv2 line, read back by PowerShell's quoting rules: the authority written as a PEM
// file, imported as a trusted root of the machine and deleted; the connection of the same name
// replaced by one with EAP; and proposals the server accepts, whatever the typed texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/clients/ServerAuthority.h"
#include "app/clients/WindowsSetup.h"
#include "tests/clients/HostileTexts.h"
#include "tests/clients/PowerShellLineReader.h"

namespace clients {
namespace {

using testing::ElementsAre;
using Values = std::map<std::string, std::string>;

// Base64 of more than one PEM line, with "+", "/" and padding.
const std::string kAuthority = std::string(70, 'A') + "+/09az==";

class Ikev2Line : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(Ikev2Line, InstallsTheAuthorityAndReplacesTheConnectionByName) {
    const ClientConnection& connection = GetParam().connection;
    const std::string line = replaceIkev2ConnectionLine(connection, kAuthority);

    const auto statements = readPowerShellStatements(line);

    ASSERT_TRUE(statements.has_value()) << line;
    ASSERT_EQ(statements->size(), 6u) << line;
    const std::string file = "$env:TEMP\\vpn-quillon-authority.cer";
    const ReadLine& write = (*statements)[0];
    EXPECT_EQ(write.command, "Set-Content");
    // Each item on a line of its own: the PEM file, its body in lines of 64.
    EXPECT_EQ(write.values,
              (Values{{"-Path", file},
                      {"-Value", "-----BEGIN CERTIFICATE-----\n" + kAuthority.substr(0, 64) + "\n" +
                                     kAuthority.substr(64) + "\n-----END CERTIFICATE-----"}}));
    EXPECT_EQ((*statements)[1].command, "Import-Certificate");
    EXPECT_EQ((*statements)[1].values,
              (Values{{"-FilePath", file}, {"-CertStoreLocation", "Cert:\\LocalMachine\\Root"}}));
    EXPECT_EQ((*statements)[2].command, "Remove-Item");
    EXPECT_EQ((*statements)[2].values, (Values{{"-Path", file}}));

    const ReadLine& remove = (*statements)[3];
    EXPECT_EQ(remove.command, "Remove-VpnConnection");
    EXPECT_EQ(remove.values,
              (Values{{"-Name", connection.name}, {"-ErrorAction", "SilentlyContinue"}}));
    EXPECT_THAT(remove.switches, ElementsAre("-Force"));

    const ReadLine& add = (*statements)[4];
    EXPECT_EQ(add.command, "Add-VpnConnection");
    EXPECT_EQ(add.values, (Values{{"-Name", connection.name},
                                  {"-ServerAddress", connection.serverAddress},
                                  {"-TunnelType", "Ikev2"},
                                  {"-AuthenticationMethod", "Eap"},
                                  {"-EncryptionLevel", "Required"}}));
    EXPECT_THAT(add.switches, ElementsAre("-Force", "-RememberCredential"));

    // IKE: aes256-sha384-ecp384; ESP: aes256gcm16 without a group; both among the server's.
    const ReadLine& proposals = (*statements)[5];
    EXPECT_EQ(proposals.command, "Set-VpnConnectionIPsecConfiguration");
    EXPECT_EQ(proposals.values, (Values{{"-ConnectionName", connection.name},
                                        {"-AuthenticationTransformConstants", "GCMAES256"},
                                        {"-CipherTransformConstants", "GCMAES256"},
                                        {"-EncryptionMethod", "AES256"},
                                        {"-IntegrityCheckMethod", "SHA384"},
                                        {"-DHGroup", "ECP384"},
                                        {"-PfsGroup", "None"}}));
    EXPECT_THAT(proposals.switches, ElementsAre("-Force"));
}

TEST_P(Ikev2Line, HoldsNeitherTheSharedSecretNorThePassword) {
    const ClientConnection& connection = GetParam().connection;
    const std::string line = replaceIkev2ConnectionLine(connection, kAuthority);
    for (const std::string& secret : {connection.sharedSecret, connection.password.value_or("")}) {
        const bool elsewhere = connection.name.find(secret) != std::string::npos ||
                               connection.serverAddress.find(secret) != std::string::npos;
        if (secret.size() > 2 && !elsewhere) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsSetup, Ikev2Line,
                         testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

// The list reader is what tells the certificate's lines apart: a value that is no list of
// quoted strings is refused.
TEST(WindowsSetup, TheReaderTakesAListOfQuotedStringsOnly) {
    EXPECT_EQ(readPowerShellLine("X -V 'a','b'")->values, (Values{{"-V", "a\nb"}}));
    EXPECT_FALSE(readPowerShellLine("X -V 'a',b").has_value());
    EXPECT_FALSE(readPowerShellLine("X -V 'a','b").has_value());
}

}  // namespace
}  // namespace clients
