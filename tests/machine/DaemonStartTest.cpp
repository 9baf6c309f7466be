// The daemon's checks of the remote-access configuration and the PPP account files.
#include "machine/vpnd/DaemonStart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>

#include "foundation/PropertyList.h"
#include "machine/vpnd/ServingReport.h"
#include "tests/machine/ServerFiles.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using foundation::PlistValue;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The tests call prepareDaemonStart on a set of files in a temporary folder and look at what it
// decides: the services and account to serve, or a refusal, and in either case the log file to
// use. The fixture begins with valid files, and a test changes one place in the configuration tree
// or swaps the account files before starting. Two tables list the faults with the exact refusal
// each must give, and a third lists account files that must be accepted. These two constants are
// key paths from the root of the tree.
const std::vector<std::string> kL2tp{"Servers", "com.apple.ppp.l2tp"};
const std::vector<std::string> kPptp{"Servers", "com.apple.ppp.pptp"};

// The path is taken by value, so the shared constants stay unchanged. For example, below(kPptp,
// {"DNS"}) is the path Servers, com.apple.ppp.pptp, DNS.
std::vector<std::string> below(std::vector<std::string> path,
                               std::initializer_list<std::string> keys) {
    path.insert(path.end(), keys);
    return path;
}

class DaemonStartTest : public testing::Test {
  protected:
    DaemonStartTest() : configuration(validConfiguration(folder / "configured.log")) {
        writeFile(files.users, usersPropertyList());
        writeFile(files.chapSecrets, chapSecretsLine());
    }

    // Writes the tree as it stands now, replacing whatever is in the file; changes to the tree
    // must come before this call, and a test that supplies its own bytes must not use it.
    vpnd::DaemonStart start() {
        foundation::writePropertyListToFile(configuration, files.configuration);
        return vpnd::prepareDaemonStart(files);
    }

    // The services of a start that must succeed.
    std::vector<vpnd::ServedService> servedServices() {
        const vpnd::DaemonStart started = start();
        // ADD_FAILURE records the refusal but does not leave the function, hence the second check
        // of served below. The caller then gets an empty list, which its size check catches before
        // any element is used.
        if (!started.served) ADD_FAILURE() << "refused: " << started.refusal;
        return started.served ? started.served->services : std::vector<vpnd::ServedService>{};
    }

    // The reason of a start that must be refused; it must carry no secret.
    std::string refusal(const vpnd::DaemonStart& started) {
        // Each refusal that passes through here is also checked for the shared secret and the
        // password, so the fault tables cover that rule as well.
        EXPECT_FALSE(started.served);
        EXPECT_THAT(started.refusal, Not(HasSubstr(kSharedSecret)));
        EXPECT_THAT(started.refusal, Not(HasSubstr(kAccountPassword)));
        return started.refusal;
    }

    testsupport::TemporaryFolder folder;
    vpnd::DaemonFiles files{folder / "RemoteAccessServers.plist",
                            folder / "users.plist",
                            folder / "chap-secrets",
                            folder / "default.log",
                            folder / "run",
                            folder / "state"};
    // Kept as a tree and not as text, so that a test can replace or remove a single key.
    PlistValue::Dictionary configuration;
};

// The test files leave out the MPPE and LCP echo keys: MPPE-128 is required then, echoes are off.
const vpnd::ServedService kPptpAsWritten{"com.apple.ppp.pptp",
                                         "PPTP",
                                         "192.168.50.10",
                                         "192.168.50.20",
                                         {"192.168.50.1", "8.8.8.8"},
                                         {"vpn.example"},
                                         "",
                                         {.mppe128 = true, .verbose = true},
                                         128};

// Works on a copy and changes only what differs between the two test services: the names, the
// shared secret that PPTP lacks, and MPPE, which is not required for L2TP. Addresses, DNS and the
// rest are expected to be equal.
vpnd::ServedService asL2tp(vpnd::ServedService service) {
    service.name = "com.apple.ppp.l2tp";
    service.subType = "L2TP";
    service.sharedSecret = kSharedSecret;
    service.ppp.mppe128 = false;
    return service;
}

TEST_F(DaemonStartTest, ServesTheActiveServicesInTheirOrderWithTheAccount) {
    const vpnd::DaemonStart started = start();
    ASSERT_TRUE(started.served) << started.refusal;
    // The comparison is ordered: PPTP comes first and L2TP second. Other tests rely on this when
    // they use index 0 for PPTP and 1 for L2TP.
    EXPECT_THAT(started.served->services, ElementsAre(kPptpAsWritten, asL2tp(kPptpAsWritten)));
    EXPECT_EQ(started.served->accountName, kAccountName);
    EXPECT_EQ(started.logFile, folder / "configured.log");
}

TEST_F(DaemonStartTest, NothingItReportsHoldsTheSharedSecretOrThePassword) {
    const vpnd::DaemonStart started = start();
    ASSERT_TRUE(started.served) << started.refusal;
    // The report is built from the same data that holds the secret, so each of its lines is
    // searched, not just the refusals.
    for (const std::string& line : vpnd::servingReport(*started.served)) {
        EXPECT_THAT(line, Not(HasSubstr(kSharedSecret)));
        EXPECT_THAT(line, Not(HasSubstr(kAccountPassword)));
    }
}

TEST_F(DaemonStartTest, ReadsABinaryConfiguration) {
    // The same tree as in the other tests goes from XML through libplist to the binary form, so
    // the expected services do not change.
    const std::string xml = foundation::xmlPropertyList(configuration);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* binary = nullptr;
    uint32_t length = 0;
    // libplist allocates the buffer and hands it over; it is released below once the bytes are
    // copied.
    plist_to_bin(root, &binary, &length);
    plist_free(root);
    // The length is passed explicitly because binary data may contain zero bytes, at which a plain
    // C string would end.
    const std::string bytes(binary, length);
    std::free(binary);
    // Makes sure that the file really is in the binary format; otherwise the test could pass on
    // XML and prove nothing.
    ASSERT_TRUE(bytes.starts_with("bplist00"));
    ASSERT_TRUE(writeFile(files.configuration, bytes));

    // Not start(), which would overwrite the binary file with XML.
    const vpnd::DaemonStart started = vpnd::prepareDaemonStart(files);
    ASSERT_TRUE(started.served) << started.refusal;
    EXPECT_THAT(started.served->services, ElementsAre(kPptpAsWritten, asL2tp(kPptpAsWritten)));
}

TEST_F(DaemonStartTest, LeavesOutEmptyDnsEntriesAndMissingSearchDomains) {
    // One usable server remains beside the empty entry, so the service is still served. With two
    // empty entries it is refused, as the row NoDnsServer shows.
    replaceAt(configuration, below(kL2tp, {"DNS", "OfferedServerAddresses"}),
              PlistValue::Array{"192.168.50.1", ""});
    // An empty list for L2TP and a missing key for PPTP must come to the same thing: no search
    // domains.
    replaceAt(configuration, below(kL2tp, {"DNS", "OfferedSearchDomains"}), PlistValue::Array{});
    replaceAt(configuration, below(kPptp, {"DNS", "OfferedSearchDomains"}), std::nullopt);

    const auto services = servedServices();
    ASSERT_EQ(services.size(), 2u);
    EXPECT_THAT(services[0].searchDomains, IsEmpty());
    EXPECT_THAT(services[1].dnsServers, ElementsAre("192.168.50.1"));
    EXPECT_THAT(services[1].searchDomains, IsEmpty());
}

// The application checks addresses with inet_aton, which takes short forms and ignores what
// follows a blank; the daemon must not refuse what the application saves.
TEST_F(DaemonStartTest, AcceptsEveryAddressTheApplicationAccepts) {
    replaceAt(configuration, below(kPptp, {"IPv4", "DestAddressRanges"}),
              PlistValue::Array{"10.1", "0x0A.0.0.9 "});
    const auto services = servedServices();
    ASSERT_EQ(services.size(), 2u);
    // The addresses are passed on exactly as written, blank included, and not brought into a
    // normal form.
    EXPECT_EQ(services[0].firstAddress, "10.1");
    EXPECT_EQ(services[0].lastAddress, "0x0A.0.0.9 ");
}

TEST_F(DaemonStartTest, LogsWhereTheConfigurationSaysEvenWhenItRefusesIt) {
    // The fault is in the L2TP service while the log file is still named, so the path has to be
    // found even though the checks fail. The refusal can then be written where the administrator
    // looks.
    replaceAt(configuration, below(kL2tp, {"DNS"}), std::nullopt);
    const vpnd::DaemonStart started = start();
    EXPECT_FALSE(started.served);
    EXPECT_EQ(started.logFile, folder / "configured.log");
}

TEST_F(DaemonStartTest, LogsToTheDefaultLogWhenTheConfigurationNamesNone) {
    // Removing the key from the PPTP service, the first active one, is enough to bring in the
    // default log.
    replaceAt(configuration, below(kPptp, {"Server", "Logfile"}), std::nullopt);
    EXPECT_EQ(start().logFile, files.defaultLog);
}

TEST_F(DaemonStartTest, RefusesAConfigurationThatCannotBeRead) {
    // Nothing has been written yet, so this is the case of a missing file.
    EXPECT_EQ(refusal(vpnd::prepareDaemonStart(files)), files.configuration + ": no such file");
    EXPECT_EQ(vpnd::prepareDaemonStart(files).logFile, files.defaultLog);

    // The first text cannot be parsed at all; the second is a valid property list with an array at
    // its root. Both get the same reason.
    for (const std::string& contents : {std::string("not a property list"),
                                        foundation::xmlPropertyList(PlistValue::Array{"a"})}) {
        writeFile(files.configuration, contents);
        EXPECT_EQ(refusal(vpnd::prepareDaemonStart(files)),
                  files.configuration + ": not a property list with a dictionary at its root")
            << contents;
    }
}

// One fault in an otherwise valid configuration. The path says where it is placed, and the problem
// is the complete text expected after the file name, not just a part of it.
struct BrokenConfiguration {
    const char* name;
    std::vector<std::string> path;
    std::optional<PlistValue> replacement;  // nullopt: the key is removed
    std::string problem;                    // what the refusal says after the file's path
};

// GoogleTest finds this overload by its argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const BrokenConfiguration& broken, std::ostream* out) { *out << broken.name; }

class BrokenConfigurationTest : public DaemonStartTest,
                                public testing::WithParamInterface<BrokenConfiguration> {};

// The refusal is compared as a whole, so a changed wording or a different key in the message fails
// here.
TEST_P(BrokenConfigurationTest, IsRefusedNamingTheKey) {
    replaceAt(configuration, GetParam().path, GetParam().replacement);
    EXPECT_EQ(refusal(start()), files.configuration + ": " + GetParam().problem);
}

// The same places as kL2tp and kPptp, in the form the messages use, with slashes between the keys.
const std::string kL2tpKey = "Servers/com.apple.ppp.l2tp";
const std::string kPptpKey = "Servers/com.apple.ppp.pptp";

// The rows go from the list of active servers down to single values. A key may be missing, of the
// wrong type, empty or invalid, and each case has its own wording. ActiveServiceMissing removes
// the whole service while ActiveServers still lists it. RangeAddressInvalid ends in 256, one more
// than a byte can hold, and shares its message with the rows that have one or three addresses. A
// bad DNS entry is quoted in the message, whereas the faults of the shared secret name only the
// key.
INSTANTIATE_TEST_SUITE_P(
    DaemonStartTest, BrokenConfigurationTest,
    testing::Values(
        BrokenConfiguration{
            "NoActiveServers", {"ActiveServers"}, std::nullopt, "ActiveServers is missing"},
        BrokenConfiguration{"ActiveServersNotAnArray",
                            {"ActiveServers"},
                            "com.apple.ppp.l2tp",
                            "ActiveServers is not an array"},
        BrokenConfiguration{
            "NoActiveServer", {"ActiveServers"}, PlistValue::Array{}, "ActiveServers is empty"},
        BrokenConfiguration{"ActiveServerNotAString",
                            {"ActiveServers"},
                            PlistValue::Array{"com.apple.ppp.pptp", 1},
                            "ActiveServers is not an array of strings"},
        BrokenConfiguration{"NoServers", {"Servers"}, std::nullopt, "Servers is missing"},
        BrokenConfiguration{"ActiveServiceMissing", kL2tp, std::nullopt, kL2tpKey + " is missing"},
        BrokenConfiguration{"ServiceNotADictionary", kPptp, "PPTP",
                            kPptpKey + " is not a dictionary"},
        BrokenConfiguration{"NoSubType", below(kPptp, {"Interface", "SubType"}), std::nullopt,
                            kPptpKey + "/Interface/SubType is missing"},
        BrokenConfiguration{"SubTypeNotAString", below(kPptp, {"Interface", "SubType"}), 1,
                            kPptpKey + "/Interface/SubType is not a string"},
        BrokenConfiguration{"UnknownSubType", below(kPptp, {"Interface", "SubType"}), "IPSec",
                            kPptpKey + "/Interface/SubType is neither L2TP nor PPTP"},
        BrokenConfiguration{"IPv4NotADictionary", below(kL2tp, {"IPv4"}), "Manual",
                            kL2tpKey + "/IPv4 is not a dictionary"},
        BrokenConfiguration{"OneRangeAddress", below(kL2tp, {"IPv4", "DestAddressRanges"}),
                            PlistValue::Array{"192.168.50.10"},
                            kL2tpKey + "/IPv4/DestAddressRanges is not two IPv4 addresses"},
        BrokenConfiguration{"ThreeRangeAddresses", below(kL2tp, {"IPv4", "DestAddressRanges"}),
                            PlistValue::Array{"192.168.50.10", "192.168.50.20", "192.168.50.30"},
                            kL2tpKey + "/IPv4/DestAddressRanges is not two IPv4 addresses"},
        BrokenConfiguration{"RangeAddressInvalid", below(kL2tp, {"IPv4", "DestAddressRanges"}),
                            PlistValue::Array{"192.168.50.10", "192.168.50.256"},
                            kL2tpKey + "/IPv4/DestAddressRanges is not two IPv4 addresses"},
        BrokenConfiguration{"RangeAddressesNotStrings", below(kL2tp, {"IPv4", "DestAddressRanges"}),
                            PlistValue::Array{1, 2},
                            kL2tpKey + "/IPv4/DestAddressRanges is not an array of strings"},
        BrokenConfiguration{"NoDns", below(kL2tp, {"DNS"}), std::nullopt,
                            kL2tpKey + "/DNS is missing"},
        BrokenConfiguration{"NoDnsServer", below(kL2tp, {"DNS", "OfferedServerAddresses"}),
                            PlistValue::Array{"", ""},
                            kL2tpKey + "/DNS/OfferedServerAddresses names no DNS server"},
        BrokenConfiguration{"DnsServerInvalid", below(kL2tp, {"DNS", "OfferedServerAddresses"}),
                            PlistValue::Array{"192.168.50.1", "dns.example"},
                            kL2tpKey + "/DNS/OfferedServerAddresses holds \"dns.example\", which "
                                       "is not an IPv4 address"},
        BrokenConfiguration{"SearchDomainsNotAnArray",
                            below(kL2tp, {"DNS", "OfferedSearchDomains"}), "vpn.example",
                            kL2tpKey + "/DNS/OfferedSearchDomains is not an array"},
        BrokenConfiguration{"NoL2tpDictionary", below(kL2tp, {"L2TP"}), std::nullopt,
                            kL2tpKey + "/L2TP is missing"},
        BrokenConfiguration{"NoSharedSecret", below(kL2tp, {"L2TP", "IPSecSharedSecret"}),
                            std::nullopt, kL2tpKey + "/L2TP/IPSecSharedSecret is missing"},
        BrokenConfiguration{"EmptySharedSecret", below(kL2tp, {"L2TP", "IPSecSharedSecret"}), "",
                            kL2tpKey + "/L2TP/IPSecSharedSecret is empty"},
        BrokenConfiguration{"SharedSecretNotAString", below(kL2tp, {"L2TP", "IPSecSharedSecret"}),
                            7, kL2tpKey + "/L2TP/IPSecSharedSecret is not a string"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the XML text of a users file with just the keys passed in, so that a row can leave one out
// or give it a wrong type.
std::string usersFile(PlistValue::Dictionary users) { return foundation::xmlPropertyList(users); }

// The contents of both account files for one start. An empty string is not the same as nullopt: it
// makes an empty file, which is refused for having no entry and not for being absent.
struct AccountFiles {
    const char* name;
    std::optional<std::string> users;        // nullopt: no users file
    std::optional<std::string> chapSecrets;  // nullopt: no CHAP secrets file
};

void PrintTo(const AccountFiles& files, std::ostream* out) { *out << files.name; }

struct BrokenAccount {
    AccountFiles files;
    // The refusal must blame the file that is at fault, as the two are repaired separately.
    bool inUsersFile;     // whether the refusal names the users file (or the CHAP secrets)
    std::string problem;  // what the refusal says after the file's path
};

// Passes on to the overload for AccountFiles, which prints the name of the row.
void PrintTo(const BrokenAccount& broken, std::ostream* out) { PrintTo(broken.files, out); }

class AccountTest : public DaemonStartTest {
  protected:
    // The fixture's constructor has already written valid account files. Both are removed first,
    // so that nullopt really means a missing file; then the given contents are written and the
    // daemon is started with the valid configuration.
    vpnd::DaemonStart startWith(const AccountFiles& account) {
        std::remove(files.users.c_str());
        std::remove(files.chapSecrets.c_str());
        if (account.users) writeFile(files.users, *account.users);
        if (account.chapSecrets) writeFile(files.chapSecrets, *account.chapSecrets);
        return start();
    }
};

class BrokenAccountTest : public AccountTest, public testing::WithParamInterface<BrokenAccount> {};

TEST_P(BrokenAccountTest, IsRefusedNamingTheFile) {
    const BrokenAccount& broken = GetParam();
    // The configuration is valid in this suite, so the path in front of the problem must be one of
    // the two account files.
    const std::string& file = broken.inUsersFile ? files.users : files.chapSecrets;
    EXPECT_EQ(refusal(startWith(broken.files)), file + ": " + broken.problem);
}

// The valid contents, used in a row for the file that is not at fault.
const std::string kUsers = usersPropertyList();
const std::string kChapSecrets = chapSecretsLine();

// In the users file, both keys must be strings with something in them. In the CHAP secrets, the
// account must be the whole first word of an entry: "alice2" is longer, "bob alice" has it second,
// and a line after # is a comment. Unquoted, "alice smith" splits at the blank, so the first word
// is only "alice" and the account "alice smith" is not found.
INSTANTIATE_TEST_SUITE_P(
    DaemonStartTest, BrokenAccountTest,
    testing::Values(
        BrokenAccount{{"NoUsersFile", std::nullopt, kChapSecrets}, true, "no such file"},
        BrokenAccount{{"UsersNotAPropertyList", "User alice", kChapSecrets},
                      true,
                      "not a property list with a dictionary at its root"},
        BrokenAccount{{"NoUser", usersFile({{"Password", kAccountPassword}}), kChapSecrets},
                      true,
                      "User is missing"},
        BrokenAccount{
            {"EmptyUser", usersFile({{"User", ""}, {"Password", kAccountPassword}}), kChapSecrets},
            true,
            "User is empty"},
        BrokenAccount{{"UserNotAString", usersFile({{"User", 5}, {"Password", kAccountPassword}}),
                       kChapSecrets},
                      true,
                      "User is not a string"},
        BrokenAccount{{"NoPassword", usersFile({{"User", kAccountName}}), kChapSecrets},
                      true,
                      "Password is missing"},
        BrokenAccount{
            {"EmptyPassword", usersFile({{"User", kAccountName}, {"Password", ""}}), kChapSecrets},
            true,
            "Password is empty"},
        BrokenAccount{{"NoChapSecrets", kUsers, std::nullopt}, false, "no such file"},
        BrokenAccount{{"ChapSecretsOfAnotherUser", kUsers, "bob * pass *"},
                      false,
                      "no entry for the account \"alice\""},
        BrokenAccount{{"ChapSecretsOfALongerName", kUsers, "alice2 * pass *"},
                      false,
                      "no entry for the account \"alice\""},
        BrokenAccount{{"ChapSecretsNamingTheUserNotFirst", kUsers, "bob alice pass *"},
                      false,
                      "no entry for the account \"alice\""},
        BrokenAccount{{"ChapSecretsWithTheUserInAComment", kUsers, "# alice * pass *\n"},
                      false,
                      "no entry for the account \"alice\""},
        BrokenAccount{{"UnquotedNameWithABlank",
                       usersFile({{"User", "alice smith"}, {"Password", kAccountPassword}}),
                       "alice smith * pass *"},
                      false,
                      "no entry for the account \"alice smith\""},
        BrokenAccount{
            {"EmptyChapSecrets", kUsers, ""}, false, "no entry for the account \"alice\""}),
    [](const auto& info) { return std::string(info.param.files.name); });

// Account files that must be served, with the account name that the start has to report.
struct AcceptedAccount {
    AccountFiles files;
    std::string accountName;
};

void PrintTo(const AcceptedAccount& accepted, std::ostream* out) { PrintTo(accepted.files, out); }

// The counterpart of BrokenAccountTest: it guards against checks so strict that they turn away
// valid secrets files.
class AcceptedAccountTest : public AccountTest,
                            public testing::WithParamInterface<AcceptedAccount> {};

TEST_P(AcceptedAccountTest, IsServed) {
    const vpnd::DaemonStart started = startWith(GetParam().files);
    // Stops here on a refusal and prints its reason, since the next line reads through served.
    ASSERT_TRUE(started.served) << started.refusal;
    EXPECT_EQ(started.served->accountName, GetParam().accountName);
}

// The second row has the entry on its third line with tabs between the words, after a comment and
// another client. In the third, quotes keep the blanks in the name, \" stands for a quote, and
// \0431 is the octal escape \043, which is #, followed by the digit 1. The first word thus becomes
// o'neil "al" #1, equal to the name in the users file.
INSTANTIATE_TEST_SUITE_P(
    DaemonStartTest, AcceptedAccountTest,
    testing::Values(
        AcceptedAccount{{"AsTheApplicationWritesIt", kUsers, kChapSecrets}, kAccountName},
        AcceptedAccount{{"AmongOtherEntries", kUsers,
                         "# client server secret addresses\n"
                         "bob * other *\nalice\tserver\tpass\t*\n"},
                        kAccountName},
        AcceptedAccount{{"AQuotedName",
                         usersFile({{"User", "o'neil \"al\" #1"}, {"Password", kAccountPassword}}),
                         "# the account\n\"o'neil \\\"al\\\" \\0431\" * pass *\n"},
                        "o'neil \"al\" #1"}),
    [](const auto& info) { return std::string(info.param.files.name); });

}  // namespace
}  // namespace machine_test
