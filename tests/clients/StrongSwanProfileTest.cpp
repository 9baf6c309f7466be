// The strongSwan app's profile, read back by Python's JSON reader against the keys of the app's
// profile format: every typed text as typed, the authority's certificate, and no secret.
#include "app/clients/StrongSwanProfile.h"

#include <gtest/gtest.h>

#include "exec/ShellQuote.h"
#include "foundation/FileContents.h"
#include "tests/clients/HexBytes.h"
#include "tests/clients/HostileTexts.h"
#include "tests/support/Command.h"
#include "tests/support/TemporaryFolder.h"

namespace clients {
namespace {

// Reads the profile and prints, one a line, the keys and their values in hex, so that a text
// with a line feed or any byte still compares whole.
constexpr const char* kReader = R"(
import json, sys
profile = json.load(open(sys.argv[1], encoding="utf-8"))
def walk(prefix, value):
    if isinstance(value, dict):
        for key in sorted(value):
            walk(prefix + key + ".", value[key])
    else:
        print(prefix[:-1], value.encode("utf-8").hex())
walk("", profile)
)";

class HostileStrongSwanProfile : public testing::TestWithParam<clienttest::HostileCase> {};

TEST_P(HostileStrongSwanProfile, ReadsBackWithTheAppsKeysAndTheTextsAsTyped) {
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "client.sswan";
    const ClientConnection& connection = GetParam().connection;
    const std::string uuid = "0b5f3c2e-8a41-5d7e-9c3b-2f6a1e4d8b70";
    ASSERT_TRUE(foundation::writeFileAtomically(
        path, strongSwanProfile(connection, uuid, "MIIBtTCCAVug+/==")));

    const auto read = testsupport::runCommand("python3 -c " + exec::shellQuote(kReader) + " " +
                                              exec::shellQuote(path));

    EXPECT_EQ(read.output, "local.eap_id " + clienttest::hexBytes(connection.account) + "\nname " +
                               clienttest::hexBytes(connection.name) + "\nremote.addr " +
                               clienttest::hexBytes(connection.serverAddress) + "\nremote.cert " +
                               clienttest::hexBytes("MIIBtTCCAVug+/==") + "\nremote.id " +
                               clienttest::hexBytes(connection.serverAddress) + "\ntype " +
                               clienttest::hexBytes("ikev2-eap") + "\nuuid " +
                               clienttest::hexBytes(uuid) + "\n");
}

INSTANTIATE_TEST_SUITE_P(StrongSwanProfile, HostileStrongSwanProfile,
                         testing::ValuesIn(clienttest::hostileConnections()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every character JSON wants escaped, and the rest of ASCII as it is.
TEST(StrongSwanProfile, EscapesTheQuoteTheBackslashAndEveryControlCharacter) {
    std::string text;
    for (int c = 1; c < 0x80; ++c) text.push_back(static_cast<char>(c));
    const std::string quoted = jsonQuoted(text);
    const auto read = testsupport::runCommand(
        "python3 -c " +
        exec::shellQuote("import json,sys; print(json.loads(sys.argv[1]).encode().hex())") + " " +
        exec::shellQuote(quoted));
    EXPECT_EQ(read.output, clienttest::hexBytes(text) + "\n");
    EXPECT_EQ(jsonQuoted("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

}  // namespace
}  // namespace clients
