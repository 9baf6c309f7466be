// The six settings read from remote-access configuration files of every shape, and the written
// tree read back by our own reader.
#include "app/controller/RemoteAccessServers.h"

#include <gtest/gtest.h>

#include "foundation/PropertyList.h"
#include "tests/settings/RemoteAccessPrinting.h"
#include "tests/settings/XmlPlist.h"

namespace settings_test {
namespace {

using Found = FoundRemoteAccessSettings;

// A root whose "Servers" holds `services` (key and dictionary pairs, as XML).
std::string servers(const std::string& services) {
    // The text goes in unescaped, so callers pass well-formed key and value pairs; a stray tag
    // would make the whole list unreadable and turn the case into one about broken XML.
    return xmlPlist("<dict><key>Servers</key><dict>" + services + "</dict></dict>");
}

// An L2TP service with the given "DNS", "IPv4" and "L2TP" contents.
std::string l2tp(const std::string& dns, const std::string& ipv4, const std::string& l2tp) {
    // Each argument becomes the inside of its own dictionary. The parameter `l2tp` hides the
    // function's own name in this body.
    return "<key>com.apple.ppp.l2tp</key><dict><key>DNS</key><dict>" + dns +
           "</dict><key>IPv4</key><dict>" + ipv4 + "</dict><key>L2TP</key><dict>" + l2tp +
           "</dict></dict>";
}

// Position gives the meaning: the first address is read as the primary DNS server, the second as
// the secondary. The address range below works the same way, start before end.
const std::string kDns =
    "<key>OfferedServerAddresses</key><array><string>10.0.0.1</string><string>8.8.8.8</string>"
    "</array><key>OfferedSearchDomains</key><array><string>home.lan</string></array>";
const std::string kIpv4 =
    "<key>DestAddressRanges</key><array><string>10.0.0.100</string><string>10.0.0.120</string>"
    "</array>";
const std::string kL2tp = "<key>IPSecSharedSecret</key><string>sharedkey</string>";

// The values follow the member order of the struct: start and end address, primary and secondary
// DNS, search domain, shared secret.
const Found kAllSix{"10.0.0.100", "10.0.0.120", "10.0.0.1", "8.8.8.8", "home.lan", "sharedkey"};
// What a file without a usable L2TP service gives: only the search domain, as the empty one.
const Found kNothing{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", std::nullopt};

// `name` becomes the end of the test's name, so it must be unique in the table and hold just
// letters, digits and underscores, as GoogleTest requires.
struct ReadCase {
    const char* name;
    std::string bytes;
    // Absent and empty are different answers: std::nullopt is a setting that was not found, "" one
    // that is taken to be empty.
    Found expected;
};

void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

class ReadRemoteAccessSettingsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRemoteAccessSettingsTest, ReadsWhatTheL2tpServiceHolds) {
    const auto root = foundation::dictionaryFromPropertyList(GetParam().bytes);
    // Bytes that are no dictionary come back as std::nullopt and are read as an empty root, so an
    // unreadable file and an empty one meet the same expectation.
    EXPECT_EQ(readRemoteAccessSettings(root.value_or(foundation::PlistValue::Dictionary{})),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadRemoteAccessSettingsTest,
    ::testing::Values(
        ReadCase{"Complete", servers(l2tp(kDns, kIpv4, kL2tp)), kAllSix},
        ReadCase{"NotAPropertyList", "ActiveServers = (pptp, l2tp)\n", kNothing},
        ReadCase{"Empty", "", kNothing},
        ReadCase{"TruncatedXml", servers(l2tp(kDns, kIpv4, kL2tp)).substr(0, 400), kNothing},
        ReadCase{"RootIsAnArray", xmlPlist("<array><string>10.0.0.1</string></array>"), kNothing},
        ReadCase{"ServersIsAString", xmlPlist("<dict><key>Servers</key><string>x</string></dict>"),
                 kNothing},
        ReadCase{"OnlyPptp",
                 servers("<key>com.apple.ppp.pptp</key><dict><key>DNS</key><dict>" + kDns +
                         "</dict></dict>"),
                 kNothing},
        ReadCase{"WrongKinds",
                 servers(l2tp("<key>OfferedServerAddresses</key><string>10.0.0.1</string>"
                              "<key>OfferedSearchDomains</key><array><integer>7</integer></array>",
                              "<key>DestAddressRanges</key><array><integer>1</integer><true/>"
                              "</array>",
                              "<key>IPSecSharedSecret</key><integer>42</integer>")),
                 Found{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt}},
        ReadCase{
            "SearchDomainsNotAnArray",
            servers(l2tp("<key>OfferedSearchDomains</key><string>home.lan</string>", kIpv4, kL2tp)),
            Found{"10.0.0.100", "10.0.0.120", std::nullopt, std::nullopt, "", "sharedkey"}},
        ReadCase{"ShortArrays",
                 servers(l2tp("<key>OfferedServerAddresses</key><array><string>10.0.0.1</string>"
                              "</array><key>OfferedSearchDomains</key><array/>",
                              "<key>DestAddressRanges</key><array><string>10.0.0.100</string>"
                              "</array>",
                              kL2tp)),
                 Found{"10.0.0.100", std::nullopt, "10.0.0.1", std::nullopt, "", "sharedkey"}},
        ReadCase{"EmptyArraysAndSecret",
                 servers(l2tp("<key>OfferedServerAddresses</key><array/>",
                              "<key>DestAddressRanges</key><array/>",
                              "<key>IPSecSharedSecret</key><string></string>")),
                 Found{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", ""}},
        ReadCase{"EmptySecondaryServer",
                 servers(l2tp("<key>OfferedServerAddresses</key><array><string>10.0.0.1</string>"
                              "<string></string></array>",
                              kIpv4, kL2tp)),
                 Found{"10.0.0.100", "10.0.0.120", "10.0.0.1", "", "", "sharedkey"}},
        ReadCase{"ThreeRangeElementsAndTwoDomains",
                 servers(l2tp("<key>OfferedServerAddresses</key><array><string>1.1.1.1</string>"
                              "<string>2.2.2.2</string><string>3.3.3.3</string></array>"
                              "<key>OfferedSearchDomains</key><array><string>a.lan</string>"
                              "<string>b.lan</string></array>",
                              "<key>DestAddressRanges</key><array><string>10.0.0.1</string>"
                              "<string>10.0.0.2</string><string>10.0.0.3</string></array>",
                              kL2tp)),
                 Found{"10.0.0.1", "10.0.0.2", "1.1.1.1", "2.2.2.2", "a.lan", "sharedkey"}},
        ReadCase{"ExtraKeysEverywhere",
                 xmlPlist("<dict><key>Extra</key><integer>1</integer><key>Servers</key><dict>"
                          "<key>other</key><string>x</string>" +
                          l2tp(kDns + "<key>More</key><array/>",
                               kIpv4 + "<key>ConfigMethod</key><string>Automatic</string>",
                               kL2tp + "<key>Transport</key><string>UDP</string>") +
                          "</dict></dict>"),
                 kAllSix},
        ReadCase{"ServicesDiffer",
                 servers("<key>com.apple.ppp.pptp</key><dict><key>IPv4</key><dict>"
                         "<key>DestAddressRanges</key><array><string>1.2.3.4</string>"
                         "<string>1.2.3.5</string></array></dict></dict>" +
                         l2tp(kDns, kIpv4, kL2tp)),
                 kAllSix}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

RemoteAccessSettings hostileSettings() {
    // The texts strain different layers: shell quotes and substitution, XML's special characters,
    // UTF-8 beyond ASCII, a line break, backquotes, and control bytes, of which 01 is not even a
    // legal XML 1.0 character.
    return {
        "10.0.0.1 '$(id)'",      " <&>\"; rm -rf /", "\xc3\xa9\xe6\x97\xa5", "two\nlines", "* `x`",
        "tab\tand\\back\x01\x7f"};
}

TEST(RemoteAccessServersTreeTest, ReadsBackEverySettingExactly) {
    const RemoteAccessSettings settings = hostileSettings();
    // Going through the XML text, not reading the tree directly, brings escaping and parsing into
    // the comparison, where a lost quote or line break would show.
    const auto root = foundation::dictionaryFromPropertyList(
        foundation::xmlPropertyList(remoteAccessServersTree(settings)));
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(readRemoteAccessSettings(*root),
              (Found{settings.startAddress, settings.endAddress, settings.primaryDNS,
                     settings.secondaryDNS, settings.searchDomain, settings.sharedSecret}));
}

// The reader gives "" for a missing array as well as for an empty one, so a round trip could not
// tell them apart; the tree itself is looked at instead.
TEST(RemoteAccessServersTreeTest, AnEmptySearchDomainIsAnEmptyArray) {
    RemoteAccessSettings settings = hostileSettings();
    settings.searchDomain = "";
    const auto tree = remoteAccessServersTree(settings);
    // The reader takes its values from the L2TP service, so a round trip says nothing about what
    // is written under PPTP.
    for (const char* service : {"com.apple.ppp.l2tp", "com.apple.ppp.pptp"}) {
        const auto* domains = foundation::valueAtKeyPath(
            *tree.asDictionary(), {"Servers", service, "DNS", "OfferedSearchDomains"});
        // A missing key gives a null pointer, which must end the test before the next line
        // dereferences it.
        ASSERT_NE(domains, nullptr) << service;
        // An array holding one empty string would compare unequal: the list must have no elements
        // at all.
        EXPECT_EQ(*domains, foundation::PlistValue(foundation::PlistValue::Array{})) << service;
    }
}

}  // namespace
}  // namespace settings_test
