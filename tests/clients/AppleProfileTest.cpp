// The configuration profile: read back by an independent reader against Apple's keys and kinds,
// with every text as typed; owner-only; refused for texts XML cannot carry.
#include "app/clients/AppleProfile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

#include "exec/ShellQuote.h"
#include "tests/clients/HexBytes.h"
#include "tests/clients/HostileTexts.h"
#include "tests/support/Command.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

using testsupport::TemporaryFolder;

const ProfileIdentity kIdentity{
    "com.vpnquillon.VPNQuillon.client.test", "8C1E9A52-3B6D-4F0E-9A7C-2D5B1E6F4A30",
    "1F2E3D4C-5B6A-4798-8877-665544332211", "5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D"};

// "=" and the bytes in hex, so that an empty text is still a word.
std::string hex(const std::string& bytes) { return "=" + clienttest::hexBytes(bytes); }

// Every byte value, as a certificate's DER holds them.
std::string everyByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}
const AppleProfileTrust kTrust{everyByte()};

// The reader's name for a type.
std::string typeWord(AppleVpnType type) {
    switch (type) {
        case AppleVpnType::Ikev2WithAccount:
            return "IKEv2-EAP";
        case AppleVpnType::Ikev2WithSharedSecret:
            return "IKEv2-PSK";
        case AppleVpnType::L2tp:
            return "L2TP";
    }
    return {};
}

// What the independent reader says of the profile at `path`.
std::string checkedProfile(const std::string& path, const ClientConnection& connection,
                           AppleVpnType type = AppleVpnType::L2tp,
                           const AppleProfileTrust& trust = kTrust) {
    const auto checked = testsupport::runCommand(
        "python3 " + exec::shellQuote(QUILLON_CLIENTS_TEST_DIR "/check_client_profile.py") + " " +
        exec::shellQuote(path) + " " + hex(connection.name) + " " + hex(connection.serverAddress) +
        " " + hex(connection.account) + " " +
        (connection.password ? hex(*connection.password) : "-") + " " +
        hex(connection.sharedSecret) + " " + typeWord(type) + " " + hex(trust.authorityDer));
    return checked.output;
}

class HostileProfile : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(HostileProfile, ReadsBackWithAppleKeysAndKindsAndTheTextsAsTyped) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const ClientConnection& connection = GetParam().connection;

    ASSERT_TRUE(writeAppleProfile(connection, kIdentity, path));

    EXPECT_EQ(checkedProfile(path, connection), "OK\n");
}

INSTANTIATE_TEST_SUITE_P(AppleProfile, HostileProfile,
                         testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

// The IKEv2 profiles, with the shared secret and with the account, against the same reader.
class HostileIkev2Profile
    : public testing::TestWithParam<std::tuple<clienttest::HostileCase, AppleVpnType>> {};

TEST_P(HostileIkev2Profile, ReadsBackWithAppleKeysAndKindsAndTheTextsAsTyped) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const auto& [hostile, type] = GetParam();

    ASSERT_TRUE(writeAppleProfile(hostile.connection, kIdentity, path, type, kTrust));

    EXPECT_EQ(checkedProfile(path, hostile.connection, type), "OK\n");
}

INSTANTIATE_TEST_SUITE_P(AppleProfile, HostileIkev2Profile,
                         testing::Combine(testing::ValuesIn(clienttest::hostileConnections()),
                                          testing::Values(AppleVpnType::Ikev2WithSharedSecret,
                                                          AppleVpnType::Ikev2WithAccount)),
                         [](const auto& info) {
                             std::string type = typeWord(std::get<1>(info.param));
                             std::erase(type, '-');
                             return std::string(std::get<0>(info.param).name) + "_" + type;
                         });

TEST(AppleProfile, TheReaderTellsWrongIkev2ProfilesFromRightOnes) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const ClientConnection connection{"Name", "vpn.example.com", "alice", "pw", "secret"};

    ASSERT_TRUE(
        writeAppleProfile(connection, kIdentity, path, AppleVpnType::Ikev2WithAccount, kTrust));
    // What the profile carries as the authority is what it was given, byte for byte.
    EXPECT_THAT(checkedProfile(path, connection, AppleVpnType::Ikev2WithAccount,
                               AppleProfileTrust{"other certificate"}),
                testing::StartsWith("root PayloadContent is b'\\x00\\x01"));
    // The root certificate belongs to the profile with the account alone.
    EXPECT_EQ(checkedProfile(path, connection, AppleVpnType::Ikev2WithSharedSecret),
              "number of payloads is 2, not 1\n");

    ASSERT_TRUE(writeAppleProfile(connection, kIdentity, path, AppleVpnType::Ikev2WithSharedSecret,
                                  kTrust));
    ClientConnection other = connection;
    other.sharedSecret = "secreT";
    EXPECT_EQ(checkedProfile(path, other, AppleVpnType::Ikev2WithSharedSecret),
              "SharedSecret is b'secret', not b'secreT'\n");
    other = connection;
    other.serverAddress = "192.0.2.1";
    EXPECT_EQ(checkedProfile(path, other, AppleVpnType::Ikev2WithSharedSecret),
              "RemoteAddress is 'vpn.example.com', not '192.0.2.1'\n");

    // A proposal the server refuses.
    foundation::PlistValue profile = appleConfigurationProfile(
        connection, kIdentity, AppleVpnType::Ikev2WithSharedSecret, kTrust);
    auto root = *profile.asDictionary();
    auto payload = *(*root.at("PayloadContent").asArray())[0].asDictionary();
    auto ikev2 = *payload.at("IKEv2").asDictionary();
    auto association = *ikev2.at("IKESecurityAssociationParameters").asDictionary();
    association.insert_or_assign("DiffieHellmanGroup", 2);
    ikev2.insert_or_assign("IKESecurityAssociationParameters", association);
    payload.insert_or_assign("IKEv2", ikev2);
    root.insert_or_assign("PayloadContent", foundation::PlistValue::Array{payload});
    ASSERT_TRUE(foundation::writePropertyListToFile(root, path));
    EXPECT_EQ(checkedProfile(path, connection, AppleVpnType::Ikev2WithSharedSecret),
              "IKESecurityAssociationParameters/DiffieHellmanGroup 2 is not one the server "
              "accepts\n");
}

TEST(AppleProfile, TheIkev2ProfileWithTheAccountWaitsForTheAuthoritysCertificate) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const ClientConnection connection{"Name", "vpn.example.com", "alice", "pw", "secret"};

    EXPECT_EQ(appleProfileProblem(connection, AppleVpnType::Ikev2WithAccount, {}),
              "Start the server once to make its certificate.");
    EXPECT_FALSE(
        writeAppleProfile(connection, kIdentity, path, AppleVpnType::Ikev2WithAccount, {}));
    EXPECT_TRUE(folder.entries().empty());
    // The shared secret needs no certificate.
    EXPECT_EQ(appleProfileProblem(connection, AppleVpnType::Ikev2WithSharedSecret, {}), "");
}

// L2TP carries the shared secret as data, IKEv2 as a string, which XML limits.
TEST(AppleProfile, AControlCharacterInTheSharedSecretIsRefusedForIkev2Only) {
    const ClientConnection connection{"Name", "vpn.example.com", "alice", "pw", "sec\x01ret"};
    EXPECT_EQ(appleProfileProblem(connection, AppleVpnType::Ikev2WithSharedSecret, kTrust),
              "The shared secret holds a control character, which a profile cannot carry.");
    EXPECT_EQ(appleProfileProblem(connection, AppleVpnType::Ikev2WithAccount, kTrust), "");
    EXPECT_EQ(appleProfileProblem(connection, AppleVpnType::L2tp, kTrust), "");
}

// The reader is strict enough to tell a wrong profile from a right one.
TEST(AppleProfile, TheIndependentReaderRejectsAProfileThatDiffers) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const ClientConnection connection{"Name", "vpn.example.com", "alice", "pw", "secret"};
    ASSERT_TRUE(writeAppleProfile(connection, kIdentity, path));

    ClientConnection other = connection;
    other.sharedSecret = "secreT";
    EXPECT_NE(checkedProfile(path, other), "OK\n");
    other = connection;
    other.password.reset();
    EXPECT_EQ(checkedProfile(path, other), "the profile holds a password\n");

    // A boolean where Apple's keys want an integer.
    foundation::PlistValue profile = appleConfigurationProfile(connection, kIdentity);
    auto root = *profile.asDictionary();
    auto payload = *(*root.at("PayloadContent").asArray())[0].asDictionary();
    payload.insert_or_assign("PayloadVersion", true);
    root.insert_or_assign("PayloadContent", foundation::PlistValue::Array{payload});
    ASSERT_TRUE(foundation::writePropertyListToFile(root, path));
    EXPECT_EQ(checkedProfile(path, connection), "payload/PayloadVersion is a bool, not a int\n");
}

TEST(AppleProfile, IsReadableByItsOwnerAloneWhateverTheUmask) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const mode_t previous = ::umask(0);

    const bool written =
        writeAppleProfile({"Name", "vpn.example.com", "alice", "pw", "secret"}, kIdentity, path);
    ::umask(previous);

    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600);
}

TEST(AppleProfile, TextsWithControlCharactersAreRefusedAndNothingIsWritten) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    ClientConnection connection{"Name", "vpn.example.com", "al\x01ice", "pw", "sec\x01ret"};

    EXPECT_EQ(appleProfileProblem(connection),
              "The account name holds a control character, which a profile cannot carry.");
    EXPECT_FALSE(writeAppleProfile(connection, kIdentity, path));
    EXPECT_TRUE(folder.entries().empty());

    // The shared secret is data: any byte goes.
    connection.account = "alice";
    EXPECT_EQ(appleProfileProblem(connection), "");
    ASSERT_TRUE(writeAppleProfile(connection, kIdentity, path));
    EXPECT_EQ(checkedProfile(path, connection), "OK\n");
}

// Control characters across the range XML 1.0 leaves out, each in one of the texts that the
// profile carries as a string; tab, line feed and carriage return are XML's own.
struct ControlCharacterCase {
    const char* name;
    ClientConnection connection;
    std::string problem;
};

void PrintTo(const ControlCharacterCase& text, std::ostream* out) { *out << text.name; }

class ControlCharacter : public testing::TestWithParam<ControlCharacterCase> {};

TEST_P(ControlCharacter, IsRefusedNamingTheTextOrIsWrittenAsTyped) {
    TemporaryFolder folder;
    const std::string path = folder / "client.mobileconfig";
    const ControlCharacterCase& text = GetParam();

    EXPECT_EQ(appleProfileProblem(text.connection), text.problem);
    EXPECT_EQ(writeAppleProfile(text.connection, kIdentity, path), text.problem.empty());
    if (text.problem.empty()) {
        EXPECT_EQ(checkedProfile(path, text.connection), "OK\n");
    } else {
        EXPECT_TRUE(folder.entries().empty());
    }
}

std::string refused(const std::string& what) {
    return "The " + what + " holds a control character, which a profile cannot carry.";
}

INSTANTIATE_TEST_SUITE_P(
    AppleProfile, ControlCharacter,
    testing::Values(
        ControlCharacterCase{"EscapeInTheAccount",
                             {"Name", "vpn.example.com", "al\x1b[31mice", "pw", "s"},
                             refused("account name")},
        ControlCharacterCase{"UnitSeparatorInTheName",
                             {"Na\x1fme", "vpn.example.com", "alice", "pw", "s"},
                             refused("connection name")},
        ControlCharacterCase{"VerticalTabInTheServer",
                             {"Name",
                              "vpn.\x0b"
                              "example.com",
                              "alice", "pw", "s"},
                             refused("server address")},
        ControlCharacterCase{"DataLinkEscapeInThePassword",
                             {"Name", "vpn.example.com", "alice", "p\x10w", "s"},
                             refused("password")},
        ControlCharacterCase{"NulInThePassword",
                             {"Name", "vpn.example.com", "alice", std::string("p\0w", 3), "s"},
                             refused("password")},
        ControlCharacterCase{"TabLineFeedAndReturn",
                             {"N\ta\nm\re", "vpn.example.com", "al\tice", "p\r\nw", "s"},
                             ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clients
